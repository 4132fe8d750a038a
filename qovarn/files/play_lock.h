#ifndef PLAY_LOCK_H
#define PLAY_LOCK_H

/*
 * The lock that makes a saved game one running game's at a time: the game
 * that resumes it holds the lock until it ends, so a second qovarn cannot
 * take up the same game in another terminal. The lock is a file beside the
 * saved game, its name and ".lock", which stays where it is; the lock
 * itself (flock) goes with the process that holds it, however it ends, so
 * a crash never leaves a game locked. While held, the file says where the
 * game is played: its terminal, process and host.
 */

#include <cstddef>

#include "util.h"

/* After the saved game's name, the lock's. */
#define PLAY_LOCK_SUFFIX ".lock"

/* The most of the lock file read back: where a game is played. */
#define PLAY_LOCK_WHERE_SIZE 256

typedef struct play_lock {
  int fd; /* the lock file, locked; -1 when the lock is not held */
} play_lock_t;

QOVARN_BEGIN_C

/* The path of the lock of the saved game at save_path into path; false
 * when it does not fit in size bytes. */
bool play_lock_path(const char *save_path, char *path, size_t size);

/* Takes the lock of the saved game at save_path without waiting, making
 * the lock file when it is missing, and writes where this process plays
 * into it. False, with l empty and one line in error (no "Error: "), the
 * paths escaped: another process holds the lock (error says where it
 * plays, as its lock file says), or the lock file cannot be opened or
 * locked, or is no regular file. */
bool play_lock_take(play_lock_t *l, const char *save_path, char *error, size_t size);

/* Lets the lock go, the place written in the file first wiped; nothing
 * when it is not held. */
void play_lock_release(play_lock_t *l);

QOVARN_END_C

#endif /* PLAY_LOCK_H */
