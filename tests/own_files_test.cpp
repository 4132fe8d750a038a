/*
 * The game's own files are told apart from any other in every form of
 * their names, whether they exist yet or not.
 */
#include "own_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "temp_dir.h"

namespace {

// Builds a home folder with real files, hard and symbolic links, then asks own_file_named about
// each path and compares the phrase it returns. Links, a linked folder and a path through ".."
// must lead to the same answer as the plain name, and a file not yet created is known by its
// folder and name.
TEST(OwnFiles, EveryFormOfAnOwnFilesNameIsKnownAndNoOtherFile)
{
  TempDir dir;
  ScopedHome home(dir.path());
  const std::string own = dir.path() + "/.qovarn";
  ASSERT_TRUE(std::filesystem::create_directory(own));
  write_text(own + "/scores", "");
  write_text(own + "/game", "");
  write_text(own + "/game.12", "");
  write_text(dir.path() + "/elsewhere", "");
  // A hard link needs its target to exist, so the files are written first.
  ASSERT_EQ(link((own + "/scores").c_str(), (dir.path() + "/hard").c_str()), 0);
  ASSERT_EQ(symlink((own + "/game.12").c_str(), (dir.path() + "/soft").c_str()), 0);
  ASSERT_EQ(symlink(own.c_str(), (dir.path() + "/folder").c_str()), 0);
  const struct {
    std::string path;
    const char *what; /* null: no own file */
  } cases[] = {
      {own + "/scores", "scores file"},
      {dir.path() + "/hard", "scores file"},
      {own + "/../.qovarn/game", "saved game file"},
      {dir.path() + "/folder/game.lock", "saved game's lock"}, /* missing yet */
      {own + "/dungeon", "saved level"},                       /* missing yet */
      {dir.path() + "/soft", "game saved beside the saved game"},
      {own + "/game.99", "game saved beside the saved game"},
      {own + "/game.100", nullptr},
      {own + "/game.html", nullptr},
      {dir.path() + "/elsewhere", nullptr},
      {dir.path() + "/scores", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    const char *what = own_file_named(c.path.c_str());
    EXPECT_STREQ(what, c.what);
  }
  // The same scores path now gets null: the answer depends on the home, not on the path alone.
  ScopedHome none(std::nullopt);
  EXPECT_EQ(own_file_named((own + "/scores").c_str()), nullptr);
}

} // namespace
