/*
 * The game's own files, named as their modules name them, each compared
 * with a path as home_file_same compares two: by the file when there is
 * one, else by where it would be made.
 */
#include "own_files.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "home_file.h"
#include "play_lock.h"
#include "save_file.h"
#include "saved_game.h"
#include "scores.h"

const char *own_file_named(const char *path)
{
  char saved[PATH_MAX];
  char scores[PATH_MAX];
  char lock[PATH_MAX];
  char level[PATH_MAX];
  char error[256];
  const char *home = getenv("HOME");
  if (!home || !saved_game_path(saved, sizeof saved, error, sizeof error) ||
      !scores_path(scores, sizeof scores, error, sizeof error) ||
      !play_lock_path(saved, lock, sizeof lock) ||
      static_cast<size_t>(snprintf(level, sizeof level, "%s%s", home, FILENAME)) >= sizeof level)
    return nullptr; /* no HOME, or one too long for any of them */
  const struct {
    const char *path;
    const char *what;
  } own[] = {{scores, "scores file"},
             {saved, "saved game file"},
             {lock, "saved game's lock"},
             {level, "saved level"}};
  for (const auto &file : own) {
    if (home_file_same(path, file.path))
      return file.what;
  }
  for (int n = 1; n <= SAVED_GAME_BESIDE_MAX; n++) {
    char beside[PATH_MAX];
    if (static_cast<size_t>(snprintf(beside, sizeof beside, "%s.%d", saved, n)) < sizeof beside &&
        home_file_same(path, beside))
      return "game saved beside the saved game";
  }
  return nullptr;
}
