/*
 * The game's own files under HOME: the saved game, its lock and the
 * scores. Their paths are built the one way, so the files refuse an unset
 * or overlong HOME in the same words; the folder that holds them is
 * checked before a game starts, so that a HOME the game cannot keep
 * anything in stops it before it is played; and each is opened so that a
 * FIFO or a device put in its place is refused, never waited on.
 */
#include "home_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "report.h"
#include "shown_text.h"

static constexpr mode_t DIR_MODE = 0777; /* less the umask */

bool home_file_path(const char *name, const char *what, char *path, size_t size, char *error,
                    size_t error_size)
{
  const char *home = getenv("HOME");
  if (!home) {
    snprintf(error, error_size, "HOME is not set, so there is no %s", what);
    return false;
  }
  if (static_cast<size_t>(snprintf(path, size, "%s%s", home, name)) >= size) {
    snprintf(error, error_size, "HOME is too long for a %s path", what);
    return false;
  }
  return true;
}

bool home_file_dir_ready(bool make, char *error, size_t size)
{
  char dir[PATH_MAX];
  error[0] = '\0';
  if (!home_file_path(HOME_FILE_DIR, "game folder", dir, sizeof dir, error, size))
    return false;
  const char *home = getenv("HOME");
  struct stat st;
  if (stat(home, &st) != 0) {
    if (errno == ENOENT)
      snprintf(error, size,
               "HOME is %s, which does not exist: qovarn keeps its saved game and scores there",
               shown_text(home));
    else
      snprintf(error, size, "Cannot look at HOME, %s: %s", shown_text(home), strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    snprintf(error, size,
             "HOME is %s, which is not a directory: qovarn keeps its saved game and scores there",
             shown_text(home));
    return false;
  }
  if (make && mkdir(dir, DIR_MODE) != 0 && errno != EEXIST) {
    snprintf(error, size, "Cannot make %s for the saved game and scores: %s", shown_text(dir),
             strerror(errno));
    return false;
  }
  if (stat(dir, &st) != 0)
    return false; /* missing, and not to be made */
  if (!S_ISDIR(st.st_mode)) {
    snprintf(error, size,
             "%s is not a directory: qovarn keeps its saved game and scores in it, so move it "
             "away or remove it",
             shown_text(dir));
    return false;
  }
  return true;
}

bool home_file_dir_of(const char *path, char *dir, size_t size)
{
  const char *slash = strrchr(path, '/');
  const size_t len = slash ? static_cast<size_t>(slash - path) : 0;
  if (len == 0 || len >= size)
    return false;
  memcpy(dir, path, len);
  dir[len] = '\0';
  return true;
}

bool make_parent_dir(const char *path)
{
  char dir[PATH_MAX];
  return home_file_dir_of(path, dir, sizeof dir) && (mkdir(dir, DIR_MODE) == 0 || errno == EEXIST);
}

/* The directory of path, its links resolved, and the name in it into out;
 * false when the directory cannot be resolved. */
static bool resolved_name(const char *path, char *out, size_t size)
{
  char dir[PATH_MAX];
  char real[PATH_MAX];
  const char *slash = strrchr(path, '/');
  const char *name = slash ? slash + 1 : path;
  if (!slash || slash == path)
    snprintf(dir, sizeof dir, "%s", slash ? "/" : ".");
  else if (!home_file_dir_of(path, dir, sizeof dir))
    return false;
  return realpath(dir, real) &&
         static_cast<size_t>(snprintf(out, size, "%s/%s", real, name)) < size;
}

bool home_file_same(const char *a, const char *b)
{
  struct stat sa;
  struct stat sb;
  const bool has_a = stat(a, &sa) == 0;
  const bool has_b = stat(b, &sb) == 0;
  if (has_a || has_b)
    return has_a && has_b && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  char ra[PATH_MAX];
  char rb[PATH_MAX];
  return resolved_name(a, ra, sizeof ra) && resolved_name(b, rb, sizeof rb) && strcmp(ra, rb) == 0;
}

int home_file_open(const char *path, int flags, int mode, const char **not_regular)
{
  *not_regular = nullptr;
  /* Not blocking while it opens: a FIFO with no writer would wait here. */
  const int fd = open(path, flags | O_CLOEXEC | O_NONBLOCK, static_cast<mode_t>(mode));
  struct stat st;
  if (fd < 0) {
    /* A directory opened for writing, or a FIFO with no reader. */
    const int why = errno;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode))
      *not_regular = file_kind_words(st.st_mode);
    errno = why;
    return -1;
  }
  const int file_flags = fstat(fd, &st) == 0 ? fcntl(fd, F_GETFL) : -1;
  if (file_flags >= 0 && !S_ISREG(st.st_mode))
    *not_regular = file_kind_words(st.st_mode);
  else if (file_flags >= 0 && fcntl(fd, F_SETFL, file_flags & ~O_NONBLOCK) == 0)
    return fd;
  const int why = errno;
  close(fd);
  errno = why;
  return -1;
}
