#ifndef FILE_REPLACE_H
#define FILE_REPLACE_H

/*
 * A file written whole or not at all: the new content goes into a file
 * beside the one it replaces and takes its name only once complete, so a
 * failure, a full disk or a kill leaves what was there before (or nothing,
 * for a new file).
 */

#include <cstdio>

#include "util.h"

/* One replacement under way. The caller provides the record; its fields are
 * this module's. */
typedef struct file_replacement {
  FILE *f;    /* where the new content goes */
  int keep;   /* a second descriptor of an unnamed file, to name it once f is closed; else -1 */
  char *path; /* the name it takes, malloc'd */
  char *temp; /* the named file beside it, malloc'd; null while it has no name */
} file_replacement_t;

QOVARN_BEGIN_C

/* Opens a new file that will replace path, in path's directory, with the
 * permissions a plain fopen would give it. Where the file system allows, it
 * has no name until committed, so even a kill leaves nothing behind. False,
 * errno set and nothing held or left, when it cannot: path is a directory
 * or a file this user may not write, or its directory takes no new file. */
bool file_replace_open(file_replacement_t *r, const char *path);

/* Flushes the new file to disk and gives it path's name. False, errno set,
 * when any of that failed; then nothing is left of the new file and path is
 * as it was. Either way r is released. */
bool file_replace_commit(file_replacement_t *r);

/* Drops the new file and releases r; path is as it was. */
void file_replace_abandon(file_replacement_t *r);

QOVARN_END_C

#endif /* FILE_REPLACE_H */
