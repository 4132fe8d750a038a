#ifndef RECORDING_H
#define RECORDING_H

/*
 * Recorded games: the seed, the monster count, where the level came from
 * and every key, so that a game can be played again exactly. A recording
 * is a text file of one item a line:
 *
 *   qovarn-recording 3 rules 2
 *                           the header: the format, its version and the
 *                           version of the rules the game is played under
 *   seed 1234               0 to 4294967295
 *   monsters 10             0 to MAX_MONSTERS
 *   level new               "new" (generated), or "saved D": the save file,
 *                           whose level had the digest D (dungeon_digest,
 *                           16 lower-case hexadecimal digits)
 *   key 108                 one line per key, its curses code, in order
 *   end                     the game is over; nothing may follow
 *
 * Versions 1 and 2 have no rules in the header ("qovarn-recording 2"):
 * their games were played under the first rules, RULES_FIRST. Version 1
 * is version 2 but for "level saved", which carries no digest. A header
 * naming rules this program does not know is refused as such.
 * Each key is written as it is typed, so a game cut off by a signal or a
 * crash leaves a recording without "end": an interrupted one, which holds
 * every key up to the interruption. A last line cut short in the middle of
 * a key or of "end" (a full disk, or the buffered writer of version 1) is
 * dropped with it.
 *
 * No real game comes near the limits: a line holds at most
 * RECORDING_LINE_MAX bytes before its newline and a recording at most
 * RECORDING_KEYS_MAX keys; the reader refuses a file past either, having
 * read and held no more than that.
 */

#include <cstddef>
#include <cstdio>

#include "dungeon.h"
#include "rules_version.h"
#include "util.h"

#define RECORDING_FORMAT "qovarn-recording"
/* The version this program writes; it reads 1 and 2 as well. */
#define RECORDING_VERSION 3
#define RECORDING_TEXT(n) #n
#define RECORDING_NUMBER(n) RECORDING_TEXT(n)
/* The header of a game under the latest rules. */
#define RECORDING_HEADER RECORDING_FORMAT " 3 rules " RECORDING_NUMBER(RULES_LATEST)
/* Wider than any curses key code. */
#define RECORDED_KEY_MAX 0xFFFF
/* More than twice the longest line the format allows ("level saved" and a
 * digest, 28 bytes). */
#define RECORDING_LINE_MAX 64
/* A key every tenth of a second for more than four days on end. */
#define RECORDING_KEYS_MAX 4000000u

/* A recording as read. */
typedef struct recording {
  uint32_t version; /* 1 to RECORDING_VERSION */
  uint32_t rules;   /* the rules' version, one rules_version_find knows */
  uint32_t seed;
  uint32_t monsters;
  bool load;          /* the level came from the save file */
  bool has_digest;    /* load in version 2: the saved level's digest is known */
  uint64_t digest;    /* dungeon_digest of that level, when has_digest */
  bool finished;      /* it ends with "end": the game was played to its end */
  int32_t *keys;      /* key_count codes, malloc'd; recording_free releases */
  uint32_t key_count; /* at most RECORDING_KEYS_MAX */
} recording_t;

/* A recording being written. Each line reaches the file with one write
 * when it is added, so nothing recorded waits in a buffer. After the
 * first failure the file is cut back to its last whole line and nothing
 * more is written: it holds an interrupted game of `keys` keys. The fields
 * are the module's; the caller reads error and keys. */
typedef struct recording_writer {
  int fd;          /* the file, -1 once closed */
  int error;       /* errno of the first failed write or close, 0 while there is none */
  uint64_t length; /* bytes of whole lines in the file */
  uint32_t keys;   /* key lines in the file */
} recording_writer_t;

QOVARN_BEGIN_C

/* Reads the recording at path into r. False, with r empty, when the file
 * cannot be opened or read ("Cannot open recording <path>: <why>", "Cannot
 * read ..."), is damaged or past a limit ("recording <path> is damaged
 * at line N: <what>"), or names rules this program does not know
 * ("recording <path> is played under rules N, which this qovarn does not
 * know: ..."); error then holds that one line, the path escaped (no
 * "Error: ", no newline). */
bool recording_read(const char *path, recording_t *r, char *error, size_t size);

/* recording_read from a stream open for reading; name stands for it in
 * the error, whose line numbers count the lines_before lines of the file
 * that were read before the recording began. The stream stays the
 * caller's. */
bool recording_read_stream(FILE *f, const char *name, uint32_t lines_before, recording_t *r,
                           char *error, size_t size);

void recording_free(recording_t *r);

/* Appends key to r's keys, doubling their room (*room keys, which the
 * caller keeps beside r) when they are full. False, with r as it was, when
 * memory runs out or r holds RECORDING_KEYS_MAX keys already. */
bool recording_append_key(recording_t *r, uint32_t *room, int32_t key);

/* Whether the level d, just made for a game of r, is the one r was
 * recorded on: false for a recording of a saved level whose digest is not
 * d's, with one line in error that names path (escaped; no "Error: ", no
 * newline). */
bool recording_level_fits(const recording_t *r, const dungeon_t *d, const char *path, char *error,
                          size_t size);

/* Whether r's keys fit their game, which has been given the first used of
 * them and is still playing or not: a finished recording's game ends
 * exactly at its last key, an interrupted one's at its last key or not at
 * all. When they do not fit, false with one line in error as above. */
bool recording_keys_fit(const recording_t *r, uint32_t used, bool playing, const char *path,
                        char *error, size_t size);

/* Creates path, or with replace empties it should it exist, and writes
 * the lines before the keys, for a game under the rules of version rules,
 * on a level from the save file with the digest given when load is set.
 * The file stays locked while w holds it open, so that no second game
 * records into it. False, with errno set and nothing left open, when it
 * cannot: EEXIST when path exists and replace is not set, EWOULDBLOCK when
 * another recording holds it, and the file is then left as it was; a file
 * it made is removed when its lines cannot be written. */
bool recording_create(recording_writer_t *w, const char *path, uint32_t rules, uint32_t seed,
                      uint32_t monsters, bool load, uint64_t digest, bool replace);

/* Writes r to f as a recording of this version: the lines before the
 * keys (r->rules in the header, a saved level with r->digest when
 * r->load), every key and, when r->finished, "end". False when the
 * stream reports an error. */
bool recording_write(FILE *f, const recording_t *r);

/* Adds the line of key, from 0 to RECORDED_KEY_MAX. False when this write
 * or an earlier one failed (w->error says why). */
bool recording_add_key(recording_writer_t *w, int key);

/* Adds "end" for a game that is over, then closes the file. False when
 * that or any earlier write, or the close, failed; the file then stays an
 * interrupted recording, and w->error says why. */
bool recording_finish(recording_writer_t *w);

/* Closes the file as it stands, without "end": an interrupted recording.
 * Only close(2) is called, so a signal handler may use it. Nothing happens
 * once the file is closed. */
void recording_close(recording_writer_t *w);

QOVARN_END_C

#endif /* RECORDING_H */
