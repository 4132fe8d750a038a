#include "display_result.h"

/*
 * The end screens: a banner of large asterisk letters over the top 23 rows
 * and a centred prompt on the last row, then a wait for one key. They draw
 * on the curses screen that the game has already brought up and leave it
 * up; the sizes here are the 80 by 24 terminal the game assumes.
 *
 * Every banner row is 80 characters, blank rows included, so writing a row
 * wipes whatever that screen row held before.
 */

#include <cstring>

#include "result_banners.h"

#include <curses.h> /* last: its function-like macros break headers after it */

/* Rows of a banner: the whole screen but the prompt's row. */
static constexpr int BANNER_ROWS = RESULT_BANNER_ROWS;
/* Columns of the screen, which centre the prompt. */
static constexpr int SCREEN_COLUMNS = 80;

const char *win_string[BANNER_ROWS] = {RESULT_WIN_ROWS};

const char *lose_string[BANNER_ROWS] = {RESULT_LOSE_ROWS};

const char *instruction = RESULT_PROMPT;

/* Writes the banner rows, then the prompt centred on the row below them,
 * shows it all and waits for a key. A row whose move fails is skipped. */
static void show_banner(const char *const *banner)
{
  for (int r = 0; r < BANNER_ROWS; r++) {
    if (wmove(stdscr, r, 0) != ERR) {
      waddnstr(stdscr, banner[r], -1);
    }
  }
  int column = (SCREEN_COLUMNS - static_cast<int>(strlen(instruction))) / 2;
  if (wmove(stdscr, BANNER_ROWS, column) != ERR) {
    waddnstr(stdscr, instruction, -1);
  }
  wrefresh(stdscr);
  wgetch(stdscr); /* any key ends the screen; which one does not matter */
}

void display_win(void)
{
  wclear(stdscr);
  show_banner(win_string);
}

void display_lose(void)
{
  /* No clearing: on the prompt's row, what stood left and right of the
   * prompt stays visible. */
  show_banner(lose_string);
}
