/*
 * Frames from a curses screen that has no terminal. newterm on /dev/null
 * gives curses a screen as real as any other: the drawing modules write to
 * stdscr, a refresh works out what a terminal would be sent (and sends it
 * to /dev/null), and curscr holds what that terminal would now show. The
 * frames are read from curscr, so they are the screen after the refresh,
 * not the drawing still waiting for one.
 *
 * Owns the screen and the two /dev/null streams between open and close;
 * one such screen at a time, as with the terminal's.
 */
#include "screen_capture.h"

#include <array>
#include <cstdio>

#include <curses.h> /* last: its macros break headers included after it */

static SCREEN *capture_screen = nullptr;
static FILE *capture_out = nullptr;
static FILE *capture_in = nullptr;

/* The CELL_ bit of each curses attribute a frame keeps. */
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
  if (capture_out)
    fclose(capture_out);
  if (capture_in)
    fclose(capture_in);
  capture_out = capture_in = nullptr;
}

bool capture_screen_open(const char *term_type)
{
  capture_out = fopen("/dev/null", "w");
  capture_in = fopen("/dev/null", "r");
  if (!capture_out || !capture_in) {
    close_streams();
    return false;
  }
  capture_screen = newterm(term_type, capture_out, capture_in);
  if (!capture_screen) {
    close_streams();
    return false;
  }
  set_term(capture_screen);
  /* The size does not come from a terminal here but from LINES, COLUMNS
   * or the type's description; the layout wants exactly this one. */
  resize_term(SCREEN_HEIGHT, SCREEN_WIDTH);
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

void capture_screen_close(void)
{
  endwin();
  delscreen(capture_screen);
  capture_screen = nullptr;
  close_streams();
}

bool cell_equal(const screen_cell_t *a, const screen_cell_t *b)
{
  return a->ch == b->ch && a->attrs == b->attrs && a->fg == b->fg && a->bg == b->bg;
}

/* Colour pairs as a chtype can name them, 0 to 255. */
static constexpr int PAIR_COUNT = 256;

/* The colours of each pair, looked up once a frame (a pair may be set again
 * between frames). Pair 0, and a colour that use_default_colors left to the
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

void capture_screen_read(frame_t *f)
{
  chtype row[SCREEN_WIDTH + 1];
  pair_table pairs = {};
  for (int y = 0; y < SCREEN_HEIGHT; y++) {
    const int got = mvwinchnstr(curscr, y, 0, row, SCREEN_WIDTH);
    for (int x = 0; x < SCREEN_WIDTH; x++)
      f->cells[y][x] = cell_of(&pairs, x < got ? row[x] : ' ');
  }
}
