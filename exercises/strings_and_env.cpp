/*
 * save_path_demo: prints the path of the dungeon save file, HOME followed
 * directly by "/.qovarn/dungeon", formed by the same code as the save file
 * itself. Nothing on disk is looked at or created.
 */

#include <cstdio>
#include <cstdlib>

#include "save_file.h"

int main()
{
  const char *home = getenv("HOME");
  if (home == nullptr) {
    fprintf(stderr, "Error: HOME is not set, so there is no save file path\n");
    return EXIT_FAILURE;
  }
  char *path = save_path_from_home(home);
  if (path == nullptr) {
    fprintf(stderr, "Error: Out of memory forming the save file path\n");
    return EXIT_FAILURE;
  }
  puts(path);
  free(path);
  return 0;
}
