/*
 * Screens read back from a curses screen that has no terminal. newterm on /dev/null
 * gives curses a screen as real as any other: the drawing modules write to
 * stdscr, a refresh works out what a terminal would be sent (and sends it
 * to /dev/null), and curscr holds what that terminal would now show. The
 * screens are read from curscr, so they are the screen after the refresh,
 * not the drawing still waiting for one.
 *
 * Owns the screen and the two /dev/null streams between open and close;
 * one such screen at a time, as with the terminal's.
 */
#include "curses_screen.h"

#include <array>
#include <cstdio>

#include <curses.h> /* last: its macros break headers included after it */

static SCREEN *curses_screen = nullptr;
static FILE *curses_out = nullptr;
static FILE *curses_in = nullptr;

/* The CELL_ bit of each curses attribute a screen keeps. */
struct attribute_bit {
  attr_t attr;
  uint8_t bit;
};
static const std::array<attribute_bit, 7> ATTRIBUTE_BITS = {{
    {A_BOLD, CELL_BOLD},
    {A_DIM, CELL_DIM},
    {A_REVERSE, CELL_REVERSE},
    {A_STANDOUT, CELL_REVERSE},
    {A_UNDERLINE, CELL_UNDERLINE},
    {A_BLINK, CELL_BLINK},
    {A_ITALIC, CELL_ITALIC},
}};

static void close_streams(void)
{
  if (curses_out)
    fclose(curses_out);
  if (curses_in)
    fclose(curses_in);
  curses_out = curses_in = nullptr;
}

bool curses_screen_open(const char *term_type)
{
  curses_out = fopen("/dev/null", "w");
  curses_in = fopen("/dev/null", "r");
  if (!curses_out || !curses_in) {
    close_streams();
    return false;
  }
  curses_screen = newterm(term_type, curses_out, curses_in);
  if (!curses_screen) {
    close_streams();
    return false;
  }
  set_term(curses_screen);
  /* The size does not come from a terminal here but from LINES, COLUMNS
   * or the type's description; the layout wants exactly this one. */
  resize_term(PLAY_ROWS, PLAY_COLUMNS);
  /* As init_screen sets up the terminal. */
  cbreak();
  noecho();
  curs_set(0);
  keypad(stdscr, TRUE);
  wclear(stdscr);
  /* /dev/null always has input ready, which would cut every refresh short
   * as curses gives way to typed-ahead keys. */
  typeahead(-1);
  return true;
}

void curses_screen_close(void)
{
  endwin();
  delscreen(curses_screen);
  curses_screen = nullptr;
  close_streams();
}

/* Colour pairs as a chtype can name them, 0 to 255. */
static constexpr int PAIR_COUNT = 256;

/* The colours of each pair, looked up once a screen (a pair may be set again
 * between screens). Pair 0, and a colour that use_default_colors left to the
 * terminal, are the terminal's own. */
struct pair_table {
  std::array<bool, PAIR_COUNT> known;
  std::array<int16_t, PAIR_COUNT> fg;
  std::array<int16_t, PAIR_COUNT> bg;
};

static void pair_colours(pair_table *t, int pair, int16_t *fg, int16_t *bg)
{
  if (!t->known[pair]) {
    short f = -1;
    short b = -1;
    if (pair == 0 || pair_content(static_cast<short>(pair), &f, &b) == ERR)
      f = b = -1;
    t->fg[pair] = f < 0 ? CELL_DEFAULT_COLOUR : f;
    t->bg[pair] = b < 0 ? CELL_DEFAULT_COLOUR : b;
    t->known[pair] = true;
  }
  *fg = t->fg[pair];
  *bg = t->bg[pair];
}

static screen_cell_t cell_of(pair_table *t, chtype c)
{
  const chtype ch = c & A_CHARTEXT;
  /* Zero before the first refresh has filled the cell; then a blank. */
  const char shown = ch == 0 ? ' ' : ch >= ' ' && ch <= '~' ? static_cast<char>(ch) : '?';
  screen_cell_t cell = {
      .ch = shown, .attrs = 0, .fg = CELL_DEFAULT_COLOUR, .bg = CELL_DEFAULT_COLOUR};
  for (const attribute_bit &a : ATTRIBUTE_BITS) {
    if (c & a.attr)
      cell.attrs |= a.bit;
  }
  pair_colours(t, static_cast<int>(PAIR_NUMBER(c)) % PAIR_COUNT, &cell.fg, &cell.bg);
  return cell;
}

void curses_screen_read(play_screen_t *f)
{
  chtype row[PLAY_COLUMNS + 1];
  pair_table pairs = {};
  for (int y = 0; y < PLAY_ROWS; y++) {
    const int got = mvwinchnstr(curscr, y, 0, row, PLAY_COLUMNS);
    for (int x = 0; x < PLAY_COLUMNS; x++)
      f->cells[y][x] = cell_of(&pairs, x < got ? row[x] : ' ');
  }
}
