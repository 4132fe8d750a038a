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

QOVARN_END_C

#endif /* HOME_FILE_H */
