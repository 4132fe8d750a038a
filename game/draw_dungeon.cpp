#include "draw_dungeon.h"

/*
 * The game's terminal screen, on the curses standard screen. This module
 * brings curses up and down, keeps the message line on row 0 and draws the
 * level on rows 1 to 21, one screen row per map row. It keeps no state of
 * its own; what it writes stays in the curses screen image until the next
 * refresh sends it to the terminal.
 *
 * The layout assumes an 80 by 24 terminal and does not check it: on a
 * smaller one curses refuses the moves that fall outside, and the module
 * quietly skips what those moves were for.
 */

#include <curses.h> /* last: its function-like macros break headers after it */

static_assert(SCREEN_WIDTH == MAP_WIDTH,
              "a map row fills a screen row, so the cursor wraps row to row");
static_assert(SCREEN_HEIGHT >= MAP_HEIGHT + 1, "the message line and the map fit on the screen");

/* Screen row of map row 0: row 0 above it is the message line. */
static constexpr int MAP_TOP_ROW = 1;

char monster_chars[17] = MONSTER_SYMBOLS;

void init_screen(void)
{
  initscr();
  cbreak();
  noecho();
  curs_set(0);
  keypad(stdscr, TRUE);
  wclear(stdscr);
}

void destroy_screen(void)
{
  endwin();
}

void display_message(char *message)
{
  wmove(stdscr, 0, 0);
  wclrtoeol(stdscr);
  if (wmove(stdscr, 0, 0) != ERR) {
    waddnstr(stdscr, message, -1);
  }
}

char get_map_char(dungeon_t *d, int y, int x)
{
  if (is_border(y, x)) {
    return y == 0 || y == MAP_HEIGHT - 1 ? '-' : '|';
  }
  if (d->characters[y][x]) {
    return d->characters[y][x]->symbol;
  }
  const uint32_t stairs = stairs_on(d, y, x);
  if (stairs & STAIR_UP) {
    return '<';
  }
  if (stairs & STAIR_DOWN) {
    return '>';
  }
  if (is_in_room(d, y, x)) {
    return '.';
  }
  return d->hardness[y][x] == 0 ? '#' : ' ';
}

void draw_dungeon(dungeon_t *d)
{
  /* One move only: each full map row wraps the cursor onto the next
   * screen row, so map row y lands on screen row y + 1. */
  wmove(stdscr, MAP_TOP_ROW, 0);
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      waddch(stdscr, static_cast<unsigned char>(get_map_char(d, y, x)));
    }
  }
}

void draw_position(dungeon_t *d, int x, int y)
{
  /* A cell off the map would be read past the level's grids, and its
   * screen row may be the message line or one of the two rows below the
   * map, which are not ours; such a cell is skipped like a failed move. */
  if (!is_on_grid(y, x)) {
    return;
  }
  if (wmove(stdscr, y + MAP_TOP_ROW, x) != ERR) {
    waddch(stdscr, static_cast<unsigned char>(get_map_char(d, y, x)));
  }
}

void refresh_screen(void)
{
  wrefresh(stdscr);
}
