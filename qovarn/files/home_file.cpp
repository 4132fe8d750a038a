/*
 * The game's own files under HOME: the saved game and the scores. Their
 * paths are built the one way, so the two refuse an unset or overlong HOME
 * in the same words.
 */
#include "home_file.h"

#include <cstdio>
#include <cstdlib>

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
