/*
 * The key map. Each move has its letter (the vi keys), its keypad digit for
 * a keypad with Num Lock on, its keypad code with Num Lock off, and for the
 * four straight moves an arrow key. Each run has the capital of its move's
 * letter and the shifted arrow or keypad key, where the terminal tells
 * them apart from the plain ones.
 */
#include "keys.h"

#include <array>

#include <curses.h>

struct key_binding {
  int key;
  command_t command;
};

/* One line a command; clang-format would put every binding on a line of its own. */
// clang-format off
static constexpr std::array<key_binding, 52> BINDINGS = {{
    {'y', COMMAND_NORTHWEST}, {'7', COMMAND_NORTHWEST}, {KEY_HOME, COMMAND_NORTHWEST},
    {KEY_A1, COMMAND_NORTHWEST},
    {'k', COMMAND_NORTH}, {'8', COMMAND_NORTH}, {KEY_UP, COMMAND_NORTH},
    {'u', COMMAND_NORTHEAST}, {'9', COMMAND_NORTHEAST}, {KEY_PPAGE, COMMAND_NORTHEAST},
    {KEY_A3, COMMAND_NORTHEAST},
    {'h', COMMAND_WEST}, {'4', COMMAND_WEST}, {KEY_LEFT, COMMAND_WEST},
    {'l', COMMAND_EAST}, {'6', COMMAND_EAST}, {KEY_RIGHT, COMMAND_EAST},
    {'b', COMMAND_SOUTHWEST}, {'1', COMMAND_SOUTHWEST}, {KEY_END, COMMAND_SOUTHWEST},
    {KEY_C1, COMMAND_SOUTHWEST},
    {'j', COMMAND_SOUTH}, {'2', COMMAND_SOUTH}, {KEY_DOWN, COMMAND_SOUTH},
    {'n', COMMAND_SOUTHEAST}, {'3', COMMAND_SOUTHEAST}, {KEY_NPAGE, COMMAND_SOUTHEAST},
    {KEY_C3, COMMAND_SOUTHEAST},
    {'.', COMMAND_REST}, {'5', COMMAND_REST}, {' ', COMMAND_REST}, {KEY_B2, COMMAND_REST},
    {'<', COMMAND_UPSTAIRS}, {'>', COMMAND_DOWNSTAIRS},
    {QUIT_KEY, COMMAND_QUIT},
    {'Y', COMMAND_RUN_NORTHWEST}, {KEY_SHOME, COMMAND_RUN_NORTHWEST},
    {'K', COMMAND_RUN_NORTH}, {KEY_SR, COMMAND_RUN_NORTH},
    {'U', COMMAND_RUN_NORTHEAST}, {KEY_SPREVIOUS, COMMAND_RUN_NORTHEAST},
    {'H', COMMAND_RUN_WEST}, {KEY_SLEFT, COMMAND_RUN_WEST},
    {'L', COMMAND_RUN_EAST}, {KEY_SRIGHT, COMMAND_RUN_EAST},
    {'B', COMMAND_RUN_SOUTHWEST}, {KEY_SEND, COMMAND_RUN_SOUTHWEST},
    {'J', COMMAND_RUN_SOUTH}, {KEY_SF, COMMAND_RUN_SOUTH},
    {'N', COMMAND_RUN_SOUTHEAST}, {KEY_SNEXT, COMMAND_RUN_SOUTHEAST},
    {'R', COMMAND_REST_LONG},
}};
// clang-format on

command_t command_for_key(int key)
{
  for (const key_binding &b : BINDINGS) {
    if (b.key == key)
      return b.command;
  }
  return COMMAND_NONE;
}
