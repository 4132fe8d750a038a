/*
 * The configure and build on a machine that has only what running needs:
 * each package that only the tests or the benchmarks use, hidden from the
 * configure, costs its tests and one warning that names it, never the two
 * programs; with QOVARN_REQUIRE_TEST_DEPS, as CI has it, it stops the
 * configure instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"

namespace {

/* Each package that only tests or benchmarks need, as find_package names
 * it. The benchmarks are asked for in every configure here, so that their
 * packages are looked for too. */
const char *const TEST_PACKAGES[] = {"GTest", "nlohmann_json", "Chromium",
                                     "Tmux",  "Valgrind",      "benchmark",
                                     "Boost", "Libtcod",       "Emscripten"};

std::string hidden(const std::string &package)
{
  return "-DCMAKE_DISABLE_FIND_PACKAGE_" + package + "=TRUE";
}

/* Configures the source tree in dir with args besides; the output of both
 * streams in one. */
RunResult configure(const TempDir &dir, const std::vector<std::string> &args)
{
  std::vector<std::string> argv = {QOVARN_CMAKE, "-S", QOVARN_SOURCE_DIR, "-B", dir.path()};
  argv.insert(argv.end(), {"-DCMAKE_CXX_COMPILER=" QOVARN_CXX, "-DQOVARN_BENCH=ON"});
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult r = run_program(argv, environment({"CXX", "CXXFLAGS", "LDFLAGS"}));
  r.out += r.err;
  return r;
}

size_t count(const std::string &text, const std::string &what)
{
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    n++;
  return n;
}

} // namespace

TEST(TestPackages, EachOneMissingLeavesOneWarningThatNamesIt)
{
  for (const char *package : TEST_PACKAGES) {
    SCOPED_TRACE(package);
    TempDir dir("qovarn-configure");
    const RunResult r = configure(dir, {hidden(package)});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(count(r.out, "CMake Warning"), 1u) << r.out;
    EXPECT_NE(r.out.find(std::string(package) + " was not found"), std::string::npos) << r.out;
  }
}

TEST(TestPackages, RequiredAsInCIAMissingOneStopsTheConfigure)
{
  for (const char *package : {"nlohmann_json", "Tmux"}) {
    SCOPED_TRACE(package);
    TempDir dir("qovarn-configure");
    const RunResult r = configure(dir, {hidden(package), "-DQOVARN_REQUIRE_TEST_DEPS=ON"});
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(std::string(package) + " was not found"), std::string::npos) << r.out;
  }
  TempDir dir("qovarn-configure");
  const RunResult all = configure(dir, {"-DQOVARN_REQUIRE_TEST_DEPS=ON"});
  EXPECT_EQ(all.status, 0) << all.out;
  EXPECT_EQ(count(all.out, "CMake Warning"), 0u) << all.out;
}

TEST(TestPackages, WithEveryOneMissingBothProgramsBuildAndRun)
{
  TempDir dir("qovarn-configure");
  std::vector<std::string> args;
  for (const char *package : TEST_PACKAGES)
    args.push_back(hidden(package));
  const RunResult r = configure(dir, args);
  ASSERT_EQ(r.status, 0) << r.out;

  const RunResult built = run_program(
      {QOVARN_CMAKE, "--build", dir.path(), "-j2", "--target", "dungeon_generator", "qovarn"},
      environment({}));
  ASSERT_EQ(built.status, 0) << built.out << built.err;

  TempDir home;
  const RunResult level =
      run_program({dir.path() + "/bin/dungeon_generator"}, environment_with_home(home.path()));
  EXPECT_EQ(level.status, 0) << level.err;
  EXPECT_EQ(count(level.out, "\n"), 63u);
  const RunResult version =
      run_program({dir.path() + "/bin/qovarn", "--version"}, environment_with_home(home.path()));
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out.rfind("qovarn ", 0), 0u) << version.out;
}
