/*
 * The three exercise programs, run as built with a chosen HOME and compared
 * byte for byte, and foo called on its own.
 */

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "variable_args.h"

extern char **environ;

namespace {

struct RunResult {
  int status; /* exit status, or -1 when the program did not exit normally */
  std::string out;
  std::string err;
};

/* A fresh directory under TMPDIR, removed with everything in it. */
class TempDir {
public:
  TempDir()
  {
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/qovarn-exercises-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr)
      path_ = buf.data();
  }
  ~TempDir()
  {
    if (!path_.empty())
      std::system(("rm -rf '" + path_ + "'").c_str());
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }

private:
  std::string path_;
};

std::string slurp(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/* Runs a built program with no standard input and HOME set to home, or
 * removed when home is empty-optional; the rest of the environment stays. */
RunResult run_program(const char *program, const std::optional<std::string> &home)
{
  TempDir scratch;
  const std::string out_path = scratch.path() + "/out";
  const std::string err_path = scratch.path() + "/err";

  std::vector<std::string> env_strings;
  for (char **e = environ; *e != nullptr; e++)
    if (strncmp(*e, "HOME=", 5) != 0)
      env_strings.emplace_back(*e);
  if (home)
    env_strings.push_back("HOME=" + *home);
  std::vector<char *> envp;
  for (std::string &s : env_strings)
    envp.push_back(s.data());
  envp.push_back(nullptr);

  std::string exe = std::string(QOVARN_BIN_DIR) + "/" + program;
  char *argv[] = {exe.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);

  RunResult r = {-1, "", ""};
  if (spawned != 0) {
    r.err = "cannot start " + exe + ": " + strerror(spawned);
    return r;
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus))
    r.status = WEXITSTATUS(wstatus);
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  return r;
}

TEST(VarargDemo, PrintsTheEightLabelledArguments)
{
  TempDir home;
  const RunResult r = run_program("vararg_demo", home.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "character: a\n"
                   "integer: 10\n"
                   "string: Hello, World!\n"
                   "floating point num: 0.000100\n"
                   "character: 3\n"
                   "string: Goodbye!\n"
                   "floating point num: 0.221000\n"
                   "integer: 42\n");
  EXPECT_EQ(r.err, "");
}

std::string captured_foo_output(void (*call)())
{
  testing::internal::CaptureStdout();
  call();
  return testing::internal::GetCapturedStdout();
}

TEST(Foo, FormatLettersAndTheirArguments)
{
  struct Row {
    const char *name;
    void (*call)();
    std::string expected;
  };
  const Row rows[] = {
    {"empty format prints nothing", [] { foo(""); }, ""},
    {"letters that take no argument are skipped", [] { foo("x-d", 5); }, "integer: 5\n"},
    {"upper-case letters are skipped", [] { foo("CDFSd", 7); }, "integer: 7\n"},
    {"a double is narrowed to float", [] { foo("f", 16777217.0); },
     "floating point num: 16777216.000000\n"},
    {"character code 0 prints a zero byte", [] { foo("c", 0); }, std::string("character: \0\n", 13)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(captured_foo_output(row.call), row.expected);
  }
}

TEST(CallTableDemo, PrintsTheFiveNamesWithNoNewline)
{
  TempDir home;
  const RunResult r = run_program("call_table_demo", home.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "zeroonetwothreefour");
  EXPECT_EQ(r.out.size(), 19u);
  EXPECT_EQ(r.err, "");
}

TEST(SavePathDemo, PrintsHomeFollowedByTheSaveFile)
{
  struct Row {
    const char *name;
    std::string home;
    std::string expected;
  };
  TempDir home;
  const Row rows[] = {
    {"a real directory", home.path(), home.path() + "/.qovarn/dungeon\n"},
    {"trailing slash is kept", home.path() + "/", home.path() + "//.qovarn/dungeon\n"},
    {"empty HOME", "", "/.qovarn/dungeon\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const RunResult r = run_program("save_path_demo", row.home);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, row.expected);
    EXPECT_EQ(r.err, "");
  }
}

TEST(SavePathDemo, UnsetHomeIsAnErrorNotACrash)
{
  const RunResult r = run_program("save_path_demo", std::nullopt);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("HOME"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

} // namespace
