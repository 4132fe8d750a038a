#ifndef FILE_REPLACE_H
#define FILE_REPLACE_H

/*
 * A file written whole or not at all: the new content goes into a file
 * beside the one it replaces and takes its name only once complete, so a
 * failure, a full disk or a kill leaves what was there before (or nothing,
 * for a new file). The level save, the saved game and the web pages are
 * all written this way. A symbolic link is followed, to a regular file or
 * to none yet, so the file it names is written and the link stays a link. A new file may instead take its name only where
 * nothing has it yet.
 */

#include <cstddef>
#include <cstdio>

#include "util.h"

/* The permissions the new file is given. */
typedef enum file_replace_mode {
  FILE_REPLACE_NEW_MODE, /* what a plain fopen gives a new file: 0666 less the umask */
  FILE_REPLACE_OLD_MODE  /* those of the regular file it replaces; FILE_REPLACE_NEW_MODE's
                            where there is none */
} file_replace_mode_t;

/* One replacement under way. The caller provides the record; its fields are
 * this module's. */
typedef struct file_replacement {
  FILE *f;    /* where the new content goes */
  int keep;   /* a second descriptor of an unnamed file, to name it once f is closed; else -1 */
  char *path; /* the name it takes, malloc'd */
  char *temp; /* the named file beside it, malloc'd; null while it has no name */
} file_replacement_t;

QOVARN_BEGIN_C

/* The name of the file path leads to, into out (size bytes): path itself,
 * or for a symbolic link the name its last link gives, whether a file has
 * it or not, as an open that makes the file would follow the links. False,
 * errno set, when that cannot be told: the links go round (ELOOP), or a
 * name does not fit. */
bool file_link_target(const char *path, char *out, size_t size);

/* Opens a new file that will replace path, in path's directory, with the
 * permissions mode gives. Where the file system (and /proc, which names it)
 * allows, it has no name until committed, so even a kill leaves nothing
 * behind; elsewhere it is a named file beside path from the start. False,
 * errno set and nothing held or left, when it cannot: path is a directory
 * (EISDIR) or a file this user may not write, or its directory is missing
 * (ENOENT) or takes no new file. */
bool file_replace_open(file_replacement_t *r, const char *path, file_replace_mode_t mode);

/* Flushes the new file to disk and gives it path's name. False, errno set,
 * when any of that failed, a write to r->f included; then nothing is left
 * of the new file and path is as it was. Either way r is released. */
bool file_replace_commit(file_replacement_t *r);

/* As file_replace_commit, but the new file takes path's name only while
 * nothing has it: when something does, false with errno EEXIST, and what
 * has the name stays as it was. The test and the naming are one step, so
 * of two processes committing at once one gets the name and the other
 * EEXIST. */
bool file_replace_commit_new(file_replacement_t *r);

/* Drops the new file and releases r; path is as it was. */
void file_replace_abandon(file_replacement_t *r);

QOVARN_END_C

#endif /* FILE_REPLACE_H */
