/*
 * Files replaced whole: the new content under the name only once it is
 * committed, the old content untouched by an abandoned or refused one, and
 * nothing left beside the name either way, and the permissions each rule
 * gives. Built three times: as it is, with unnamed files refused
 * (unnamed_refused.cpp), and with no /proc to name them by
 * (proc_fd_missing.cpp), so that the named temporary file that stands in
 * for them is kept working too.
 */
#include "file_replace.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "temp_dir.h"

namespace {

std::set<std::string> names_in(const std::string &dir)
{
  std::set<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

mode_t mode_of(const std::string &path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(FileReplace, ACommittedFileHasTheNameAndNothingIsLeftBeside)
{
  struct Row {
    const char *name;
    bool existed;
  };
  const Row rows[] = {{"a new file", false}, {"over an old one", true}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    const std::string path = dir.path() + "/page.html";
    if (r.existed)
      write_text(path, "the old content, longer than the new");
    const mode_t mask = umask(022);
    file_replacement_t f;
    ASSERT_TRUE(file_replace_open(&f, path.c_str(), FILE_REPLACE_NEW_MODE)) << strerror(errno);
    fputs("the new", f.f);
    EXPECT_EQ(read_text(path), r.existed ? "the old content, longer than the new" : "")
        << "the name before the commit";
    ASSERT_TRUE(file_replace_commit(&f)) << strerror(errno);
    umask(mask);
    EXPECT_EQ(read_text(path), "the new");
    EXPECT_EQ(mode_of(path), 0644u) << "what a plain fopen gives";
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"page.html"});
  }
}

/* A symbolic link to a file is followed: the file it names is replaced,
 * in its own folder, and the link stays. One whose file is missing is
 * replaced itself, as any name with nothing behind it. */
TEST(FileReplace, ALinkToAFileStaysAndTheFileItNamesIsReplaced)
{
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/kept");
  write_text(dir.path() + "/kept/game", "the old game");
  ASSERT_EQ(symlink("kept/game", (dir.path() + "/game").c_str()), 0);
  for (bool only_new : {false, true}) {
    SCOPED_TRACE(only_new ? "only as a new file" : "over the old one");
    file_replacement_t f;
    ASSERT_TRUE(file_replace_open(&f, (dir.path() + "/game").c_str(), FILE_REPLACE_OLD_MODE));
    fputs("the new game", f.f);
    EXPECT_EQ(only_new ? file_replace_commit_new(&f) : file_replace_commit(&f), !only_new);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/game"));
    EXPECT_EQ(read_text(dir.path() + "/kept/game"), "the new game");
    EXPECT_EQ(names_in(dir.path() + "/kept"), std::set<std::string>{"game"});
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"game", "kept"}));
  }
}

TEST(FileReplace, EachRuleGivesItsPermissions)
{
  struct Row {
    const char *name;
    file_replace_mode_t mode;
    bool existed; /* with permissions 0640 */
    mode_t expected;
  };
  const Row rows[] = {
      {"a new mode over an old file", FILE_REPLACE_NEW_MODE, true, 0644},
      {"the old mode over an old file", FILE_REPLACE_OLD_MODE, true, 0640},
      {"the old mode with no old file", FILE_REPLACE_OLD_MODE, false, 0644},
  };
  const mode_t mask = umask(022);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    const std::string path = dir.path() + "/dungeon";
    if (r.existed) {
      write_text(path, "old");
      ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    }
    file_replacement_t f;
    ASSERT_TRUE(file_replace_open(&f, path.c_str(), r.mode)) << strerror(errno);
    ASSERT_TRUE(file_replace_commit(&f)) << strerror(errno);
    EXPECT_EQ(mode_of(path), r.expected);
  }
  umask(mask);
}

TEST(FileReplace, AnAbandonedFileLeavesTheOldOneAsItWas)
{
  TempDir dir;
  const std::string path = dir.path() + "/page.html";
  write_text(path, "the old content");
  file_replacement_t f;
  ASSERT_TRUE(file_replace_open(&f, path.c_str(), FILE_REPLACE_NEW_MODE)) << strerror(errno);
  fputs("half of the new", f.f);
  fflush(f.f);
  file_replace_abandon(&f);
  EXPECT_EQ(read_text(path), "the old content");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"page.html"});
}

/* A commit that takes only a free name: a saved game never replaces one
 * that another game wrote, even when both commit at the same moment. */
TEST(FileReplace, ACommitOfANewFileNeverTakesANameInUse)
{
  TempDir dir;
  const std::string path = dir.path() + "/game";
  file_replacement_t first, second;
  ASSERT_TRUE(file_replace_open(&first, path.c_str(), FILE_REPLACE_NEW_MODE)) << strerror(errno);
  ASSERT_TRUE(file_replace_open(&second, path.c_str(), FILE_REPLACE_NEW_MODE)) << strerror(errno);
  fputs("the first", first.f);
  fputs("the second", second.f);
  ASSERT_TRUE(file_replace_commit_new(&first)) << strerror(errno);
  errno = 0;
  EXPECT_FALSE(file_replace_commit_new(&second));
  EXPECT_EQ(errno, EEXIST) << strerror(errno);
  EXPECT_EQ(read_text(path), "the first");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"game"}) << "nothing left beside it";
}

TEST(FileReplace, WhatAnOpenWouldRefuseIsRefused)
{
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/folder");
  write_text(dir.path() + "/locked.html", "kept");
  std::filesystem::permissions(dir.path() + "/locked.html", std::filesystem::perms::owner_read);
  struct Row {
    const char *name;
    std::string path;
    int error;
  };
  const Row rows[] = {
      {"a folder", dir.path() + "/folder", EISDIR},
      {"a folder that is not there", dir.path() + "/none/page.html", ENOENT},
      /* root may write a read-only file; the row stands for everyone else */
      {"a file this user may not write", dir.path() + "/locked.html", geteuid() == 0 ? 0 : EACCES},
  };
  const std::set<std::string> before = names_in(dir.path());
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    if (r.error == 0)
      continue;
    file_replacement_t f;
    errno = 0;
    EXPECT_FALSE(file_replace_open(&f, r.path.c_str(), FILE_REPLACE_NEW_MODE));
    EXPECT_EQ(errno, r.error) << strerror(errno);
    EXPECT_EQ(names_in(dir.path()), before);
  }
  EXPECT_EQ(read_text(dir.path() + "/locked.html"), "kept");
  EXPECT_TRUE(names_in(dir.path() + "/folder").empty());
}

} // namespace
