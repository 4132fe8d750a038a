#ifndef HOME_FILE_H
#define HOME_FILE_H

#include <cstddef>

#include "util.h"

QOVARN_BEGIN_C

/* HOME followed directly by name (such as "/.qovarn/scores") into path.
 * False when HOME is unset or the path does not fit, with one line in error
 * (no "Error: ", no newline) that calls the file what, as in "scores file". */
bool home_file_path(const char *name, const char *what, char *path, size_t size, char *error,
                    size_t error_size);

/* Makes the directory that path is in, as the game's files under HOME are
 * made when their directory is missing (mode 0777 less the umask). True
 * when it is made or there already; false, with errno set, when mkdir
 * fails, and with errno untouched when path names no directory or one too
 * long for a path. */
bool make_parent_dir(const char *path);

QOVARN_END_C

#endif /* HOME_FILE_H */
