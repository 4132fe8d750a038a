#ifndef RECORDING_H
#define RECORDING_H

/*
 * Recorded games: the seed, the monster count, where the level came from
 * and every key, so that a game can be played again exactly. A recording
 * is a text file of one item a line:
 *
 *   qovarn-recording 1      the header: the format and its version
 *   seed 1234               0 to 4294967295
 *   monsters 10             0 to MAX_MONSTERS
 *   level new               "new" (generated) or "saved" (the save file)
 *   key 108                 one line per key, its curses code, in order
 *   end                     the game is over; nothing may follow
 *
 * A file cut short has no "end" and is refused, as is any other line.
 */

#include <cstddef>
#include <cstdio>

#include "util.h"

#define RECORDING_HEADER "qovarn-recording 1"
/* Wider than any curses key code. */
#define RECORDED_KEY_MAX 0xFFFF

typedef struct recording {
  uint32_t seed;
  uint32_t monsters;
  bool load;     /* the level came from the save file */
  int32_t *keys; /* key_count codes, malloc'd; recording_free releases */
  uint32_t key_count;
} recording_t;

QOVARN_BEGIN_C

/* Reads the recording at path into r. False, with r empty, when the file
 * cannot be read or is damaged; error then holds one line naming the path
 * (no "Error: ", no newline). */
bool recording_read(const char *path, recording_t *r, char *error, size_t size);

void recording_free(recording_t *r);

/* Creates (or empties) path and writes the lines before the keys; null,
 * with errno set, when it cannot. */
FILE *recording_create(const char *path, uint32_t seed, uint32_t monsters, bool load);

/* Adds one key line. */
void recording_add_key(FILE *f, int key);

/* Writes "end" and closes f; false when any write or the close failed. */
bool recording_finish(FILE *f);

QOVARN_END_C

#endif /* RECORDING_H */
