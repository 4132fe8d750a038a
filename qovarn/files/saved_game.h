#ifndef SAVED_GAME_H
#define SAVED_GAME_H

/*
 * The saved game $HOME/.qovarn/game: a game stopped part way, to be taken
 * up again exactly where it stood. One seed, one level and one series of
 * keys give one game, so it holds the game's recording so far and, for a
 * game on the saved level (--load), that level itself: the game needs the
 * level's own save file no longer, which may since hold another level.
 * Text, one item a line:
 *
 *   qovarn-saved-game 2     the header: the format and its version
 *   keys 212                how many keys the recording below holds
 *   reveal no               "yes" when the game draws the whole level, not
 *                           only what the player has seen (--reveal)
 *   level 1756              a --load game only: the level's bytes as
 *   0e0b0fff...             write_dungeon lays them out, 64 lower-case
 *                           hexadecimal digits a line, the last line shorter
 *   state 5234              the game's whole state at the save, in the
 *   random 00000049...      next 5234 bytes (game_snapshot lays it out), so
 *   ...                     that it goes on at once
 *   qovarn-recording 3 rules 2
 *   ...                     the recording of the game so far: its rules,
 *                           seed, monsters, level and keys, and no "end",
 *                           since the game goes on; a game saved before the
 *                           rules had versions holds a recording of version
 *                           2, and goes on under the first rules
 *
 * Version 1 is the same without the state: such a game resumes by playing
 * its keys through. A file that is not exactly this is damaged, and so is
 * one whose recording holds another number of keys than it says (it was
 * cut short), whose level has another digest than its recording names, or
 * whose state the rules could not have reached in as many keys. Whether
 * the keys lead to that state is asked only by replaying them (--check).
 */

#include <cstddef>
#include <cstdint>

#include "dungeon.h"
#include "game_snapshot.h"
#include "recording.h"
#include "util.h"

/* Under HOME. */
#define SAVED_GAME_FILENAME "/.qovarn/game"
#define SAVED_GAME_FORMAT "qovarn-saved-game"
/* The version written when the saved game holds a state; it reads 1 too. */
#define SAVED_GAME_VERSION 2
/* Names tried beside the saved game, its name and ".1" to this, for a game
 * that a signal ends while another game is saved. */
#define SAVED_GAME_BESIDE_MAX 99

typedef struct saved_game {
  recording_t game;  /* not finished; a --load game's has its level's digest */
  uint8_t *level;    /* a --load game's level as write_dungeon lays it out, malloc'd;
                        null for a generated level */
  size_t level_size; /* bytes at level */
  uint32_t key_room; /* keys game.keys has room for */
  bool reveal;       /* the game draws the whole level */
  char *state;       /* the game's state as game_snapshot_write lays it out, malloc'd; null
                        in a version-1 saved game, which resumes by replaying its keys */
  size_t state_size; /* bytes at state */
} saved_game_t;

/* What saved_game_read found. */
typedef enum saved_game_found {
  SAVED_GAME_NONE,     /* there is no saved game */
  SAVED_GAME_READ,     /* s holds it */
  SAVED_GAME_REFUSED,  /* it cannot be read or is damaged; error says which */
  SAVED_GAME_NOT_A_FILE /* something else has its name (a directory, a FIFO) or it cannot be
                          opened at all: no saved game waits; error says what to do */
} saved_game_found_t;

/* The file a saved game was read from, told apart from any file that
 * takes its name later. */
typedef struct saved_game_file {
  uint64_t device;
  uint64_t inode;
} saved_game_file_t;

QOVARN_BEGIN_C

/* HOME followed by SAVED_GAME_FILENAME into path; false when HOME is unset
 * or the path does not fit, with one line in error (no "Error: ", no
 * newline). */
bool saved_game_path(char *path, size_t size, char *error, size_t error_size);

/* Reads the saved game at path into s. Unless it is SAVED_GAME_READ, s is
 * empty; for SAVED_GAME_REFUSED and SAVED_GAME_NOT_A_FILE error holds one
 * line saying why, the path escaped. Only a regular file is read: a FIFO
 * or a device is never waited on. The file is never changed. */
saved_game_found_t saved_game_read(const char *path, saved_game_t *s, char *error, size_t size);

/* Which file has the name path now, into f; false when none has. */
bool saved_game_file_at(const char *path, saved_game_file_t *f);

/* Writes s to path through file_replace, making the directory first when
 * it is missing, so a failure leaves any older saved game as it was. False
 * with the reason (no path: it goes on the message line) in error. */
bool saved_game_write(const char *path, const saved_game_t *s, char *error, size_t size);

/* As saved_game_write, but s takes the name path only while nothing has
 * it: when something does, false with errno EEXIST, "another game is saved
 * there" in error, and that file as it was. */
bool saved_game_write_new(const char *path, const saved_game_t *s, char *error, size_t size);

/* Removes the saved game at path: only when it is still the file own when
 * given, whatever saved game is there when own is null. True when it is
 * gone, was never there, or (own given) another file has the name now,
 * which stays. Otherwise false with one line in error, the path escaped:
 * the file cannot be removed, or what has the name is no regular file
 * (error then says what to do with it). */
bool saved_game_remove(const char *path, const saved_game_file_t *own, char *error, size_t size);

/* Starts s for a new game under the rules of version rules, of seed with
 * monsters on each level, on level when it came from the save file (its
 * bytes and digest are kept, so pass it before any move changes it), else
 * on a generated level (null). No keys yet. False, with s empty, when
 * memory runs out. */
bool saved_game_begin(saved_game_t *s, uint32_t rules, uint32_t seed, uint32_t monsters,
                      const dungeon_t *level);

/* Adds key, the next one the game took. False, with s as it was, when
 * memory runs out or s holds RECORDING_KEYS_MAX keys already. */
bool saved_game_add_key(saved_game_t *s, int key);

/* Makes the size bytes at state, malloc'd, s's state, and releases the
 * one before. */
void saved_game_set_state(saved_game_t *s, char *state, size_t size);

/* The level of a --load game, parsed into d (whose lists must not be
 * allocated); null on success, else what is wrong with it. */
const char *saved_game_level(const saved_game_t *s, dungeon_t *d);

/* Reads s's state into st (game_snapshot_read), as the state of s's game
 * on its level; null on success, else what is wrong, with *line its line
 * in the state. */
const char *saved_game_state(const saved_game_t *s, game_snapshot_t *st, uint32_t *line);

/* Releases what s holds and empties it; the recording's keys included. */
void saved_game_free(saved_game_t *s);

QOVARN_END_C

#endif /* SAVED_GAME_H */
