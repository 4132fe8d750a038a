/*
 * The three exercise programs, run as built with a chosen HOME and compared
 * byte for byte, and foo called on its own.
 */

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"
#include "variable_args.h"

namespace {

/* Runs a built program with no standard input and HOME set to home, or
 * removed when home is empty-optional; the rest of the environment stays. */
RunResult run_demo(const char *program, const std::optional<std::string> &home)
{
  return run_program({std::string(QOVARN_BIN_DIR) + "/" + program}, environment_with_home(home));
}

TEST(VarargDemo, PrintsTheEightLabelledArguments)
{
  TempDir home;
  const RunResult r = run_demo("vararg_demo", home.path());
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

// Standard output is captured while call runs, which works because foo runs in this process. call
// is a plain function pointer, so the lambdas in the table can capture nothing and have their
// arguments written out.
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
  // 16777217 is 2^24 + 1, which a float's 24-bit significand cannot hold, so it rounds to
  // 16777216. The last row gives the length 13 (11 for the label, then the zero byte and the
  // newline), as a string built without it would stop at the zero byte.
  const Row rows[] = {
      {"empty format prints nothing", [] { foo(""); }, ""},
      {"letters that take no argument are skipped", [] { foo("x-d", 5); }, "integer: 5\n"},
      {"upper-case letters are skipped", [] { foo("CDFSd", 7); }, "integer: 7\n"},
      {"a double is narrowed to float", [] { foo("f", 16777217.0); },
       "floating point num: 16777216.000000\n"},
      {"character code 0 prints a zero byte", [] { foo("c", 0); },
       std::string("character: \0\n", 13)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(captured_foo_output(row.call), row.expected);
  }
}

TEST(CallTableDemo, PrintsTheFiveNamesWithNoNewline)
{
  TempDir home;
  const RunResult r = run_demo("call_table_demo", home.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "zeroonetwothreefour");
  // The five names have 4 + 3 + 3 + 5 + 4 = 19 letters.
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
  // HOME and the rest are joined as they are: a trailing slash gives two in a row, and an empty
  // HOME gives a path from the root.
  const Row rows[] = {
      {"a real directory", home.path(), home.path() + "/.qovarn/dungeon\n"},
      {"trailing slash is kept", home.path() + "/", home.path() + "//.qovarn/dungeon\n"},
      {"empty HOME", "", "/.qovarn/dungeon\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // An empty string is still a value here, so HOME is set but empty. The std::nullopt in the
    // next test is what removes it.
    const RunResult r = run_demo("save_path_demo", row.home);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, row.expected);
    EXPECT_EQ(r.err, "");
  }
}

TEST(SavePathDemo, UnsetHomeIsAnErrorNotACrash)
{
  const RunResult r = run_demo("save_path_demo", std::nullopt);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // rfind from position 0 can match at the start alone, so this tests for a prefix.
  EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("HOME"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

} // namespace
