/*
 * The key map: every key of each command, and each move going the way its
 * name says on a hand-made level.
 */
#include "keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_level.h"

#include <curses.h> /* the key codes only; no screen is started */

namespace {

TEST(Keys, EachMoveOnItsLetterDigitKeypadAndArrow)
{
  struct Row {
    const char *name;
    command_t command;
    std::vector<int> keys;
  };
  const Row rows[] = {
      {"north-west", COMMAND_NORTHWEST, {'y', '7', KEY_HOME, KEY_A1}},
      {"north", COMMAND_NORTH, {'k', '8', KEY_UP}},
      {"north-east", COMMAND_NORTHEAST, {'u', '9', KEY_PPAGE, KEY_A3}},
      {"west", COMMAND_WEST, {'h', '4', KEY_LEFT}},
      {"east", COMMAND_EAST, {'l', '6', KEY_RIGHT}},
      {"south-west", COMMAND_SOUTHWEST, {'b', '1', KEY_END, KEY_C1}},
      {"south", COMMAND_SOUTH, {'j', '2', KEY_DOWN}},
      {"south-east", COMMAND_SOUTHEAST, {'n', '3', KEY_NPAGE, KEY_C3}},
      {"rest", COMMAND_REST, {'.', '5', ' ', KEY_B2}},
      {"up", COMMAND_UPSTAIRS, {'<'}},
      {"down", COMMAND_DOWNSTAIRS, {'>'}},
      {"quit, upper case only", COMMAND_QUIT, {'Q'}},
      {"nothing", COMMAND_NONE, {'q', 'x', '0', KEY_RESIZE, KEY_F(1), 27, DROPPED_KEY}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    for (int key : r.keys)
      EXPECT_EQ(command_for_key(key), r.command) << "key " << key;
  }
}

TEST(Keys, TheScreensKeysMeanNothingToTheRules)
{
  /* Recordings made before help and the history existed may hold these
   * keys; they must still take no time when such a recording replays. */
  for (int key : std::vector<int>{HELP_KEY, HISTORY_KEY})
    EXPECT_EQ(command_for_key(key), COMMAND_NONE) << "key " << key;
}

TEST(Keys, MovesGoWhereTheirNameSays)
{
  /* The player in the middle of an open block; one step each way. */
  struct Row {
    int key;
    int dx, dy;
  };
  const Row rows[] = {{'y', -1, -1}, {'k', 0, -1}, {'u', 1, -1}, {'h', -1, 0},
                      {'l', 1, 0},   {'b', -1, 1}, {'j', 0, 1},  {'n', 1, 1}};
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(1, static_cast<char>(r.key)));
    Level level(at(10, 10));
    level.open(8, 8, 12, 12);
    level.start();
    game_command(&level.g, command_for_key(r.key));
    EXPECT_TRUE(same(level.g.pc.pos, at(10 + r.dx, 10 + r.dy)));
  }
}

} // namespace
