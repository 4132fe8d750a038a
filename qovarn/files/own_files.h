#ifndef OWN_FILES_H
#define OWN_FILES_H

/*
 * The files the game keeps under HOME, told apart from any other: the
 * saved game, the games saved beside it when another had its name, its
 * lock, the scores and the saved level. A file the game writes for the
 * player (a recording, a web page) must be none of them, or it would wipe
 * what they keep.
 */

#include "util.h"

QOVARN_BEGIN_C

/* Which of the game's own files path names, in words for a message
 * ("scores file", "saved game file", "game saved beside the saved game",
 * "saved game's lock", "saved level"); null when it names none of them,
 * or HOME is unset and the game keeps none. Every form of a name counts:
 * a hard or symbolic link to one of them, or a path through ".." or
 * another link to where one of them is or would be made. */
const char *own_file_named(const char *path);

QOVARN_END_C

#endif /* OWN_FILES_H */
