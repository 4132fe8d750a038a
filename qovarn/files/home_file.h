#ifndef HOME_FILE_H
#define HOME_FILE_H

#include <cstddef>

#include "util.h"

/* The folder under HOME that holds the game's own files. */
#define HOME_FILE_DIR "/.qovarn"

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

/* The directory that path is in into dir (size bytes); false, errno
 * untouched, when path names no directory or dir cannot hold it. */
bool home_file_dir_of(const char *path, char *dir, size_t size);

/* Whether HOME (which must be set) is a directory holding the folder
 * HOME_FILE_DIR, made first when it is missing and make is set. False, with
 * one line in error saying what is wrong and what to do, when HOME is
 * missing or no directory, or the folder cannot be made or is no
 * directory; also when it is missing and make is not set, with error
 * empty then. */
bool home_file_dir_ready(bool make, char *error, size_t size);

/* Whether paths a and b name one file: the same file when both exist, the
 * same name in the same directory when neither does yet. */
bool home_file_same(const char *a, const char *b);

/*
 * Opens path with flags (O_CLOEXEC is added), and mode for a file it
 * creates, refusing anything but a regular file: a FIFO or a device is
 * never waited on or read. The descriptor, which blocks as usual; -1 when
 * it cannot be opened (errno set, *not_regular null) or is no regular file
 * (*not_regular then says what it is, as "a directory"; it is closed).
 */
int home_file_open(const char *path, int flags, int mode, const char **not_regular);

QOVARN_END_C

#endif /* HOME_FILE_H */
