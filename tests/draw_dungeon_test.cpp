/*
 * The map characters, checked on the hand-made level, and the game screen,
 * drawn by the screen probe in a real terminal and read back row by row;
 * and the configure step on a machine without ncurses.
 */

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "draw_dungeon.h"
#include "run_program.h"
#include "screen_level.h"
#include "temp_dir.h"
#include "tmux_screen.h"

namespace {

// Two routes lead to the same drawing rules. The character tests build the level in this process
// and ask get_map_char for single cells, so a wrong rule shows without a terminal. The screen
// tests start the probe in a terminal with a step name, build the whole expected screen, wait
// until the terminal matches it, and end the probe with a last key. Each test makes its own level,
// terminal or build folder, so they can run in any order. The last test uses neither route and
// runs cmake instead.
const std::string PROBE = std::string(QOVARN_BIN_DIR) + "/screen_probe";

/* The hand-made level as the screen shows it, map row y on screen row y + 1;
 * the border hides 'B', 'T' and 'C'. */
const char *const LEVEL_ROWS[MAP_HEIGHT] = {
    "--------------------------------------------------------------------------------", // 0
    "|                                                                              |", // 1
    "|  ......                                                                      |", // 2
    "|  ..@...                                                                      |", // 3
    "|  ....k.                                                                      |", // 4
    "|  ......                                                                      |", // 5
    "|                                                                              |", // 6
    "|                                                                              |", // 7
    "|                                                                              |", // 8
    "|                                                                              |", // 9
    "|         ##########>#########Z####################                            |", // 10
    "|                                       #                                      |", // 11
    "|                                       #                   ..........         |", // 12
    "|                                       #                   ..........         |", // 13
    "|                                       #                   .....>....         |", // 14
    "|                                       #                   ..........         |", // 15
    "|                                       #                   ..........         |", // 16
    "|                                       #                                      |", // 17
    "|                                       <                                      |", // 18
    "|                                                                              |", // 19
    "--------------------------------------------------------------------------------", // 20
};

// Expected screens start from spaces and then get only what should be drawn, so a stray character
// anywhere else on the terminal fails the comparison.
Screen blank_screen()
{
  return Screen(SCREEN_HEIGHT, std::string(SCREEN_WIDTH, ' '));
}

/* Sends the probe's last key and checks that it ended cleanly. */
void expect_clean_exit(const TmuxScreen &term)
{
  // The key is sent before waiting, as the probe ends on it. A failed ASSERT returns from this
  // helper alone and not from the calling test, so callers make it their last statement.
  term.send_keys({"q"});
  const std::optional<int> status = term.wait_for_exit();
  ASSERT_TRUE(status) << "the probe is still running";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(term.error_output(), "");
}

// Map coordinates, column first; get_map_char takes the row first.
struct Cell {
  const char *name;
  int x, y;
  char shown;
};

} // namespace

TEST(MapChar, FollowsTheFirstRuleThatApplies)
{
  // The cases pin the order of the rules. The top and bottom rows win over the side columns, so a
  // corner is '-' and not '|'; the border wins over characters, characters over staircases, and
  // staircases over room and corridor floor.
  const Cell cells[] = {
      {"top-left corner", 0, 0, '-'},
      {"top-right corner", 79, 0, '-'},
      {"bottom-left corner", 0, 20, '-'},
      {"corner with a character on it", 79, 20, '-'},
      {"top row with a character on it", 40, 0, '-'},
      {"bottom row", 33, 20, '-'},
      {"left column with a character on it", 0, 10, '|'},
      {"right column, first interior row", 79, 1, '|'},
      {"left column, last interior row", 0, 19, '|'},
      {"player on an up staircase in a room", 5, 3, '@'},
      {"monster on a room cell", 7, 4, 'k'},
      {"monster on a corridor", 30, 10, 'Z'},
      {"second up staircase, on a corridor", 40, 18, '<'},
      {"down staircase on a corridor", 20, 10, '>'},
      {"second down staircase, inside the second room", 65, 14, '>'},
      {"room cell, first column and row", 3, 2, '.'},
      {"room cell, last column and row", 8, 5, '.'},
      {"second room, last cell", 69, 16, '.'},
      {"rock right of a room", 9, 3, ' '},
      {"rock below a room", 3, 6, ' '},
      {"corridor cell", 11, 10, '#'},
      {"corridor cell down the column", 40, 11, '#'},
      {"rock beside the corridor", 41, 11, ' '},
      {"rock, (x, y) of a room cell swapped", 2, 5, ' '},
  };
  ScreenLevel level;
  for (const Cell &c : cells) {
    SCOPED_TRACE(c.name);
    // The row goes first here. The swapped case guards this: (2, 5) is rock, while (5, 2) is a
    // room cell, so exchanged arguments would give '.' instead of a blank.
    EXPECT_EQ(get_map_char(level.d, c.y, c.x), c.shown);
  }
}

TEST(MapChar, ShowsTheCellAgainOnceTheCharacterLeaves)
{
  // One cell for each kind of ground under a character. (5, 3) lies in a room too, so '<' rather
  // than '.' shows that the staircase still wins once the player is gone.
  const Cell cells[] = {
      {"up staircase", 5, 3, '<'},
      {"room cell", 7, 4, '.'},
      {"corridor", 30, 10, '#'},
  };
  ScreenLevel level;
  for (const Cell &c : cells) {
    SCOPED_TRACE(c.name);
    // Clearing the pointer is all it takes for a character to leave; the ground below is stored
    // apart from it.
    level.d->characters[c.y][c.x] = nullptr;
    EXPECT_EQ(get_map_char(level.d, c.y, c.x), c.shown);
  }
}

TEST(GameScreen, DrawsTheLevelBetweenMessageLineAndBottomRows)
{
  Screen want = blank_screen();
  // The text on rows 0, 22 and 23 frames the map: y = 0 lands on row 1 and y = 20 on row 21, so a
  // map drawn one row too high or too low would overwrite one of these lines.
  want[0] = row_of("row 0 stays");
  for (int y = 0; y < MAP_HEIGHT; y++) {
    want[y + 1] = LEVEL_ROWS[y];
  }
  want[22] = row_of("row 22 stays");
  want[23] = row_of("row 23 stays");

  TmuxScreen term({PROBE, "map"});
  ASSERT_TRUE(screen_is(term.wait_for(want), want)) << term.error_output();
  expect_clean_exit(term);
}

TEST(GameScreen, DrawsOneCellAtItsRowAndColumnAndRedrawsItWhenLeft)
{
  /* Cell (5, 3) on screen row 4, column 5; (7, 4) on row 5, column 7. The
   * cells off the map that the probe draws as well leave no trace. */
  Screen with_characters = blank_screen();
  with_characters[4][5] = '@';
  with_characters[5][7] = 'k';
  Screen left = blank_screen();
  left[4][5] = '<';
  left[5][7] = '.';

  TmuxScreen term({PROBE, "cells"});
  ASSERT_TRUE(screen_is(term.wait_for(with_characters), with_characters)) << term.error_output();
  // Sent only after the first screen has been seen, since the key moves the probe on to the redraw
  // and the '@' and 'k' would be gone before they were checked.
  term.send_keys({"n"});
  ASSERT_TRUE(screen_is(term.wait_for(left), left)) << term.error_output();
  expect_clean_exit(term);
}

TEST(GameScreen, ShortMessageLeavesNothingOfTheLongOne)
{
  // The rest of row 0 must be blank, so a tail left from a longer message keeps the screen from
  // ever matching.
  Screen want = blank_screen();
  want[0] = row_of("Short one");

  TmuxScreen term({PROBE, "message"});
  ASSERT_TRUE(screen_is(term.wait_for(want), want)) << term.error_output();
  expect_clean_exit(term);
}

TEST(GameScreen, KeysArriveOneAtATimeUnechoedWithTheCursorHidden)
{
  struct Key {
    const char *name;
    const char *sent; /* tmux's name for it */
    const char *read; /* curses' name for the code the program gets */
  };
  /* No Enter follows a key: with line buffering left on, none arrives. */
  const Key keys[] = {
      {"letter", "Z", "Z"},
      {"arrow", "Up", "KEY_UP"},
      {"function key", "F5", "KEY_F(5)"},
  };

  TmuxScreen term({PROBE, "keys"});
  // Keys wait for this line, because one typed before the terminal is set up could be echoed or
  // held back until Enter. Only row 0 is compared here; the full screen is checked after each key.
  Screen ready = term.wait_for([](const Screen &s) { return s[0] == row_of("waiting for keys"); });
  ASSERT_EQ(ready[0], row_of("waiting for keys")) << show(ready);
  EXPECT_FALSE(term.cursor_visible());
  for (const Key &k : keys) {
    SCOPED_TRACE(k.name);
    Screen want = blank_screen();
    // Row 0 is replaced whole for each key: after "Up" it must read "key KEY_UP", with nothing
    // left of "key Z". An arrow split into its separate bytes would not give that name.
    want[0] = row_of(std::string("key ") + k.read);
    term.send_keys({k.sent});
    /* An echoed key would stand at row 12, column 40, where the cursor is. */
    ASSERT_TRUE(screen_is(term.wait_for(want), want)) << term.error_output();
    EXPECT_FALSE(term.cursor_visible());
  }
  expect_clean_exit(term);
}

TEST(ScreenBuild, ConfigureStopsAndNamesThePackageWhenNcursesIsMissing)
{
  // An empty build folder holds no CMake cache, so an earlier successful search for Curses cannot
  // be reused. The disable switch makes find_package(Curses) act as if the package were absent,
  // which lets the test run on machines that have it.
  TempDir dir("qovarn-configure");
  const RunResult r = run_program({QOVARN_CMAKE, "-S", QOVARN_SOURCE_DIR, "-B", dir.path(),
                                   "-DCMAKE_DISABLE_FIND_PACKAGE_Curses=ON"},
                                  environment({}));
  // CMake writes status messages to standard output and errors to standard error, so both are
  // searched.
  const std::string text = r.out + r.err;
  EXPECT_TRUE(r.status > 0) << text;
  EXPECT_NE(text.find("libncurses-dev"), std::string::npos) << text;
}
