/*
 * The game's screen as curses's standard screen made exactly that size and
 * moved to the centre of the terminal. The screen modules write on stdscr,
 * and the map's rows reach their screen rows by wrapping at column
 * SCREEN_WIDTH, so stdscr keeps that size whatever the terminal's; a
 * backdrop window as large as the terminal stays behind it, blank, and is
 * sent before it on a repaint, so that nothing of an older place or of a
 * notice drawn meanwhile is left.
 *
 * curses takes the screen's size from LINES and COLUMNS before the
 * terminal's own word, so they hold the size it is to see: the terminal's,
 * but never less than the game's screen. A terminal shrunk below that
 * therefore cuts no window (curses would cut every window to a smaller
 * screen), and a resize changes curses's size only here, on a repaint:
 * curses itself never sees the size change.
 *
 * Owns the backdrop from start to end.
 */
#include "screen_place.h"

#include <cstdio>
#include <cstdlib>

#include "draw_dungeon.h"
#include "terminal.h"

#include <curses.h> /* last: its macros break headers included after it */

static WINDOW *backdrop = nullptr;

/* The size curses is to see: the terminal's, at least the game's screen. */
static void wanted_size(int *width, int *height)
{
  int w = SCREEN_WIDTH;
  int h = SCREEN_HEIGHT;
  terminal_size(&w, &h);
  *width = max(w, SCREEN_WIDTH);
  *height = max(h, SCREEN_HEIGHT);
}

static bool set_size(int width, int height)
{
  char columns[16];
  char lines[16];
  snprintf(columns, sizeof columns, "%d", width);
  snprintf(lines, sizeof lines, "%d", height);
  return setenv("COLUMNS", columns, 1) == 0 && setenv("LINES", lines, 1) == 0;
}

bool screen_place_prepare(void)
{
  int width = 0;
  int height = 0;
  wanted_size(&width, &height);
  return set_size(width, height);
}

/* Puts stdscr, SCREEN_WIDTH x SCREEN_HEIGHT, at the centre of curses's
 * screen. */
static void centre(void)
{
  wresize(stdscr, SCREEN_HEIGHT, SCREEN_WIDTH);
  mvwin(stdscr, (LINES - SCREEN_HEIGHT) / 2, (COLS - SCREEN_WIDTH) / 2);
}

bool screen_place_start(void)
{
  backdrop = newwin(0, 0, 0, 0);
  if (!backdrop)
    return false;
  centre();
  return true;
}

void screen_place_repaint(void)
{
  if (!backdrop)
    return;
  int width = 0;
  int height = 0;
  wanted_size(&width, &height);
  /* Not resizeterm, which would queue a resize for the game to read as a
   * key. resize_term grows the backdrop with the screen, and stdscr too
   * when it was as large as the old one; centre makes it the game's size
   * again, keeping what is drawn on it. */
  if ((width != COLS || height != LINES) && set_size(width, height))
    resize_term(height, width);
  centre();
  werase(backdrop);
  touchwin(backdrop);
  wnoutrefresh(backdrop);
  clearok(curscr, TRUE);
  touchwin(stdscr);
  wrefresh(stdscr);
}

void screen_place_end(void)
{
  if (backdrop)
    delwin(backdrop);
  backdrop = nullptr;
}
