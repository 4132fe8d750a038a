#include "save_file.h"

#include <cstdlib>
#include <cstring>

char *save_path_from_home(const char *home)
{
  const size_t len = strlen(home);
  char *path = static_cast<char *>(malloc(len + sizeof FILENAME));
  if (path == nullptr)
    return nullptr;
  memcpy(path, home, len);
  memcpy(path + len, FILENAME, sizeof FILENAME);
  return path;
}
