/*
 * The game's own files under HOME: the saved game and the scores. Their
 * paths are built the one way, so the two refuse an unset or overlong HOME
 * in the same words, and their directory is made the one way.
 */
#include "home_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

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

bool make_parent_dir(const char *path)
{
  char dir[PATH_MAX];
  const char *slash = strrchr(path, '/');
  if (!slash || static_cast<size_t>(slash - path) >= sizeof dir)
    return false;
  memcpy(dir, path, static_cast<size_t>(slash - path));
  dir[slash - path] = '\0';
  return mkdir(dir, DIR_MODE) == 0 || errno == EEXIST;
}
