/*
 * dungeon_generator run as built, with HOME set to a temporary directory
 * and no standard input: the level printout (the first 21 lines; the
 * distance report after them is checked with the distance maps), the
 * flags, the save file on disk and the fatal paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "run_program.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string PROGRAM = std::string(QOVARN_BIN_DIR) + "/dungeon_generator";
// Each of the 21 rows is 80 characters and a newline, so the printout takes 1701 bytes. The
// distance report follows it, so the tests ask for at least this size, not exactly it.
constexpr size_t LEVEL_BYTES = 21 * 81;

/* Runs dungeon_generator with args, HOME set to home (unset when empty),
 * standard input from /dev/null. */
RunResult run(const std::vector<std::string> &args, const std::optional<std::string> &home)
{
  std::vector<std::string> argv = {PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, environment_with_home(home));
}

/* The printout rows of a run's output. */
std::vector<std::string> level_rows(const std::string &out)
{
  std::vector<std::string> rows;
  size_t start = 0;
  // Stops after 21 rows or at text with no closing newline, which is dropped. A short printout
  // therefore gives fewer rows, and callers assert the count before they index them.
  for (int y = 0; y < 21 && start < out.size(); y++) {
    const size_t end = out.find('\n', start);
    if (end == std::string::npos)
      break;
    rows.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

// Appends v as two bytes, high byte first, so 3 becomes 0x00 0x03 and 300 becomes 0x01 0x2c. Bits
// above the low 16 are lost.
void put16(std::string &s, unsigned v)
{
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v & 0xff);
}

/* A save file built byte by byte: the rooms and staircases as listed, and
 * hardness 255 on the border, 50 inside, with the given cells opened. */
std::string save_file_bytes(int player_x, int player_y, const std::vector<std::vector<int>> &rooms,
                            const std::vector<std::vector<int>> &up,
                            const std::vector<std::vector<int>> &down,
                            const std::vector<std::vector<int>> &open_cells)
{
  // Cell (x, y) sits at 80 * y + x, so (10, 3) is at 250 and the 21 x 80 cells take 1680 bytes.
  std::string grid(1680, static_cast<char>(50));
  for (int y = 0; y < 21; y++)
    for (int x = 0; x < 80; x++)
      if (y == 0 || y == 20 || x == 0 || x == 79)
        grid[80 * y + x] = static_cast<char>(255);
  // Done after the border is laid, so a listed border cell such as (5, 0) loses its 255. Each cell
  // is {x, y}.
  for (const auto &c : open_cells)
    grid[80 * c[1] + c[0]] = 0;

  // With 12 bytes of marker and two fields of four, the player's x lands at offset 20 and y at 21,
  // the grid fills 22 to 1701, and the room count starts at 1702. Tests that cut or patch a file
  // count on these offsets.
  std::string s = "QOVARN-S2019";
  s += std::string(4, '\0');
  s += std::string(4, '\0'); /* the size is not read */
  s += static_cast<char>(player_x);
  s += static_cast<char>(player_y);
  s += grid;
  // The count takes two bytes and each room four (x, y, width, height), so the first room starts
  // at offset 1704. A room given with more or fewer values would shift everything after it.
  put16(s, static_cast<unsigned>(rooms.size()));
  for (const auto &r : rooms)
    for (int v : r)
      s += static_cast<char>(v);
  for (const auto *list : {&up, &down}) {
    put16(s, static_cast<unsigned>(list->size()));
    for (const auto &p : *list)
      for (int v : p)
        s += static_cast<char>(v);
  }
  return s;
}

TEST(DungeonGenerator, PrintsALevelOf21LinesOf80)
{
  TempDir home;
  const RunResult r = run({}, home.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_GE(r.out.size(), LEVEL_BYTES);
  const std::vector<std::string> rows = level_rows(r.out);
  ASSERT_EQ(rows.size(), 21u);
  int players = 0;
  for (size_t y = 0; y < rows.size(); y++) {
    SCOPED_TRACE(y);
    ASSERT_EQ(rows[y].size(), 80u);
    if (y == 0 || y == 20) {
      EXPECT_EQ(rows[y], std::string(80, '-'));
      continue;
    }
    EXPECT_EQ(rows[y].front(), '|');
    EXPECT_EQ(rows[y].back(), '|');
    // The search starts after the left wall. The first character outside the allowed set must be
    // the right wall at 79, which proves that columns 1 to 78 hold map characters alone.
    EXPECT_EQ(rows[y].find_first_not_of(" .#@<>", 1), 79u);
    players += static_cast<int>(std::count(rows[y].begin(), rows[y].end(), '@'));
  }
  EXPECT_EQ(players, 1);
  EXPECT_FALSE(fs::exists(home.save_dir())) << "nothing is saved without --save";
}

// The expected rows settle cells that two rules could claim. The player hides the staircase under
// it at (10, 3), the up staircase wins over the down one at (22, 6), and the border is drawn over
// opened cells and over the room that reaches into it.
TEST(DungeonGenerator, PrintsAHandMadeLevelRuleByRule)
{
  /* Room A (2, 2) 6 x 3 with rock left in it at (6, 4); a corridor along
   * row 3 from A to room B (20, 5) 4 x 3 and through it; a room at (70, 15)
   * 10 x 6 that runs into the border; an open border cell (5, 0) and (0, 7).
   * Up staircases in A at (3, 3) and on the corridor at (10, 3), where the
   * player stands too; a down staircase in B at (21, 6); an up and a down
   * staircase on one cell (22, 6). */
  std::vector<std::vector<int>> open;
  // Cell (6, 4) keeps hardness 50 inside room A, yet the expected row 4 shows six dots: the room
  // list decides there, not the hardness.
  for (int y = 2; y <= 4; y++)
    for (int x = 2; x <= 7; x++)
      if (!(x == 6 && y == 4))
        open.push_back({x, y});
  for (int x = 8; x <= 30; x++)
    open.push_back({x, 3});
  for (int x = 20; x <= 23; x++)
    for (int y = 5; y <= 7; y++)
      open.push_back({x, y});
  open.push_back({5, 0});
  open.push_back({0, 7});

  TempDir home;
  fs::create_directory(home.save_dir());
  write_text(home.save_file(),
             save_file_bytes(10, 3, {{2, 2, 6, 3}, {20, 5, 4, 3}, {70, 15, 10, 6}},
                             {{3, 3}, {10, 3}, {22, 6}}, {{21, 6}, {22, 6}}, open));
  const RunResult r = run({"--load"}, home.path());
  ASSERT_EQ(r.status, 0) << r.err;

  const std::string border(80, '-');
  // The room at (70, 15) is listed but none of its cells is opened, and it still shows. Its
  // columns run to 70 + 10 - 1 = 79 and its rows to 15 + 6 - 1 = 20, so the border takes the last
  // of each and leaves nine dots on five rows.
  const std::string expected[21] = {
      border,
      "|                                                                              |",
      "| ......                                                                       |",
      "| .<....##@####################                                                |",
      "| ......                                                                       |",
      "|                   ....                                                       |",
      "|                   .><.                                                       |",
      "|                   ....                                                       |",
      "|                                                                              |",
      "|                                                                              |",
      "|                                                                              |",
      "|                                                                              |",
      "|                                                                              |",
      "|                                                                              |",
      "|                                                                              |",
      "|                                                                     .........|",
      "|                                                                     .........|",
      "|                                                                     .........|",
      "|                                                                     .........|",
      "|                                                                     .........|",
      border,
  };
  const std::vector<std::string> rows = level_rows(r.out);
  ASSERT_EQ(rows.size(), 21u);
  for (int y = 0; y < 21; y++)
    EXPECT_EQ(rows[y], expected[y]) << "row " << y;
}

TEST(DungeonGenerator, SaveThenLoadPrintsTheSameAndKeepsTheFile)
{
  TempDir home;
  fs::create_directory(home.save_dir());
  const RunResult saved = run({"--save"}, home.path());
  ASSERT_EQ(saved.status, 0) << saved.err;
  const std::string file = read_text(home.save_file());
  // Header, player, grid and three counts take 1708 bytes. The other 28 are what, for example, six
  // rooms of four bytes and one staircase of two bytes each way would fill. This is an assertion
  // because the patches below index into the file.
  ASSERT_GE(file.size(), 1736u);

  // --load wins over making a new level wherever it stands among the flags, and a repeated --save
  // changes nothing. The lists hold 1, 2 and 3 flags, so the size in the trace tells which one
  // failed.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"--load"}, {"--load", "--save"}, {"--save", "--load", "--save"}}) {
    SCOPED_TRACE(args.size());
    const RunResult again = run(args, home.path());
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, saved.out) << "the same level and the same report";
    EXPECT_EQ(read_text(home.save_file()), file) << "unchanged, byte for byte";
  }

  /* Another header and trailing bytes load; saving writes them right. */
  std::string odd = file;
  // The replacement is 12 bytes long too, so the fields after it keep their offsets. Byte 15 is
  // the last of the four after the marker, and byte 19 the last of the unread size.
  odd.replace(0, 12, "NOT-A-MARKER");
  odd[15] = 3;
  odd[19] = 1;
  odd += "trailing";
  write_text(home.save_file(), odd);
  const RunResult rewritten = run({"--save", "--load"}, home.path());
  ASSERT_EQ(rewritten.status, 0) << rewritten.err;
  EXPECT_EQ(rewritten.out, saved.out);
  // Equal to the first file, so a save writes its own header and drops the trailing bytes instead
  // of copying what was loaded.
  EXPECT_EQ(read_text(home.save_file()), file);
}

TEST(DungeonGenerator, OnlyExactFlagsCount)
{
  /* Without .qovarn a real --save or --load ends with status 255. */
  const std::vector<std::vector<std::string>> ignored = {
      {"--SAVE"},  {"--save=1"}, {"-save"},  {"save"},
      {"--saves"}, {"--load "},  {"--Load"}, {"x", "---load", "--save--"},
  };
  for (const std::vector<std::string> &args : ignored) {
    SCOPED_TRACE(args.front());
    TempDir home;
    const RunResult r = run(args, home.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_GE(r.out.size(), LEVEL_BYTES);
  }

  TempDir home;
  fs::create_directory(home.save_dir());
  const RunResult twice = run({"--save", "ignored", "--save"}, home.path());
  EXPECT_EQ(twice.status, 0) << twice.err;
  EXPECT_TRUE(fs::exists(home.save_file()));
}

TEST(DungeonGenerator, FailuresPrintTheirErrorLineAndNothingOnStandardOutput)
{
  struct Row {
    const char *name;
    std::vector<std::string> args;
    bool save_dir;
    std::string file; /* written as the save file when not empty */
    std::string home_suffix;
    std::string expected_err; /* "<save file>" stands for the save file's path */
  };
  // Rooms start at offset 1704, so the cut at 1706 keeps the x and y of the first room and loses
  // its width and height.
  const std::string truncated =
      save_file_bytes(5, 5, {{2, 2, 6, 3}}, {{3, 3}}, {{4, 3}}, {}).substr(0, 1706);
  const std::string off_grid = save_file_bytes(80, 5, {{2, 2, 6, 3}}, {{3, 3}}, {{4, 3}}, {});
  const Row rows[] = {
      {"save without .qovarn",
       {"--save"},
       false,
       "",
       "",
       "Error: Cannot open file: <save file>\n"
       "The folder <save dir> is missing: mkdir -p <save dir> makes it.\n"},
      {"load without a save file",
       {"--load"},
       true,
       "",
       "",
       "Error: Cannot open file: <save file>\n"
       "No level is saved there yet: dungeon_generator --save saves one.\n"},
      {"load and save without .qovarn",
       {"--save", "--load"},
       false,
       "",
       "",
       "Error: Cannot open file: <save file>\n"
       "No level is saved yet, and the folder <save dir> is missing: mkdir -p <save dir>, then "
       "dungeon_generator --save saves one.\n"},
      {"HOME ending in a slash",
       {"--load"},
       true,
       "",
       "/",
       "Error: Cannot open file: <save file>\n"
       "No level is saved there yet: dungeon_generator --save saves one.\n"},
      {"file ending early",
       {"--load"},
       true,
       truncated,
       "",
       "Error: Cannot load file: <save file>: the file ends inside the room list\n"},
      {"player off the grid",
       {"--load"},
       true,
       off_grid,
       "",
       "Error: Cannot load file: <save file>: the player's cell lies outside the 80 x 21 map\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TempDir home;
    if (row.save_dir)
      fs::create_directory(home.save_dir());
    if (!row.file.empty())
      write_text(home.save_file(), row.file);
    // With the suffix "/" the expected path holds two slashes in a row, since the program joins
    // HOME and the rest as they are.
    const std::string home_value = home.path() + row.home_suffix;
    const RunResult r = run(row.args, home_value);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    std::string expected = row.expected_err;
    // Each row names the save file exactly once, and 11 is the placeholder's length. A row without
    // it would make replace throw, as find would return npos.
    expected.replace(expected.find("<save file>"), 11, home_value + "/.qovarn/dungeon");
    for (size_t at; (at = expected.find("<save dir>")) != std::string::npos;)
      expected.replace(at, 10, home_value + "/.qovarn");
    EXPECT_EQ(r.err, expected);
    if (!row.file.empty()) {
      EXPECT_EQ(read_text(home.save_file()), row.file) << "a refused file is left alone";
    }
  }
}

/* What stands in the saved level's place and is no file is refused at
 * once, with the line of a file that cannot be opened and what it is: a
 * FIFO with no writer is never waited on. */
TEST(DungeonGenerator, AFifoADeviceOrAFolderInPlaceOfTheSavedLevelIsRefusedAtOnce)
{
  // The kinds differ in how they are made, so each row carries its own function. It returns void
  // because ASSERT_EQ needs that, and a failed assertion there leaves just the function, not the
  // test.
  const struct {
    const char *name;
    std::function<void(const std::string &)> make;
    const char *what;
  } rows[] = {
      {"a FIFO", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "a FIFO"},
      {"a device", [](const std::string &p) { fs::create_symlink("/dev/null", p); }, "a device"},
      {"a folder", [](const std::string &p) { fs::create_directory(p); }, "a directory"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    TempDir home;
    fs::create_directory(home.save_dir());
    row.make(home.save_file());
    for (const auto &args : {std::vector<std::string>{"--load"}, {"--load", "--save"}}) {
      const RunResult r = run(args, home.path());
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "Error: Cannot open file: " + home.save_file() + "\nIt is " + row.what +
                           ", not a saved level: move it away or remove it.\n");
    }
  }
}

/* A file size limit makes the save's write fail, told as such: the
 * program is not killed by the limit's signal. */
TEST(DungeonGenerator, ASaveCutShortByAFileSizeLimitIsAFailedWrite)
{
  TempDir home;
  fs::create_directory(home.save_dir());
  // PROGRAM arrives as $0, so its path needs no quoting in the script, and exec makes the exit
  // status the program's own. A POSIX shell counts this limit in blocks of 512 bytes, well below
  // the 1708 that even a save with empty lists takes.
  const RunResult r = run_program({"sh", "-c", "ulimit -f 1; exec \"$0\" --save", PROGRAM},
                                  environment_with_home(home.path()));
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: Cannot write file: " + home.save_file() + ": File too large\n");
  EXPECT_FALSE(fs::exists(home.save_file()));
}

// Writes to /dev/full fail with ENOSPC and writes to a closed descriptor with EBADF, which gives
// the two reasons. The status is 1 here, not the 255 of a failed load or save.
TEST(DungeonGenerator, AnOutputThatCannotTakeThePrintoutIsAnError)
{
  struct Row {
    const char *name;
    const char *redirect;
    const char *reason;
  };
  const Row rows[] = {
      {"a full disk", ">/dev/full", "No space left on device"},
      {"a closed standard output", ">&-", "Bad file descriptor"},
  };
  TempDir home;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The redirection is part of the script's text, so the shell applies it before exec and the
    // program starts with that output already in place.
    const RunResult r =
        run_program({"sh", "-c", std::string("exec \"$0\" ") + row.redirect, PROGRAM},
                    environment_with_home(home.path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("Error: Cannot write the printout to standard output: ") +
                         row.reason + "\n");
  }
}

TEST(DungeonGenerator, UnsetHomeStopsOnlyTheFlags)
{
  for (const char *flag : {"--save", "--load"}) {
    SCOPED_TRACE(flag);
    const RunResult r = run({flag}, std::nullopt);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Error: HOME", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  }
  // A run without flags needs no save path, so a missing HOME is no error.
  const RunResult plain = run({}, std::nullopt);
  EXPECT_EQ(plain.status, 0) << plain.err;
}

} // namespace
