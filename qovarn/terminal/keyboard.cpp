/*
 * Waits for keys on the terminal's curses screen. curses' own wait cannot
 * be cut short by a signal that came just before it began, so every wait
 * is spent in short spells that look for one in between.
 */
#include "keyboard.h"

#include <cstdio>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "draw_dungeon.h"
#include "key_sequences.h"
#include "screen_place.h"
#include "terminal.h"

#include <curses.h> /* last: its macros break headers included after it */

/* A wait for a key looks this often for a signal that came just before
 * the wait began, since the signal cannot cut short a wait not yet begun. */
static constexpr int STOP_POLL_MS = 100;

/* Ctrl-L, which paints the screen afresh and is no key of the game. */
static constexpr int REPAINT_KEY = 'L' & 0x1F;

/* True when standard input has hung up: a wait for a key that ended
 * with none may have ended for that. */
static bool input_is_gone(void)
{
  struct pollfd in = {.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
  return poll(&in, 1, 0) == 1 && (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

/* True when play is to stop: a deferred signal came, or input is gone. */
static bool must_stop(void)
{
  return terminal_stopping_signal() != 0 || input_is_gone();
}

bool keyboard_screen_fits(void)
{
  int width = 0;
  int height = 0;
  return !terminal_size(&width, &height) || (width >= SCREEN_WIDTH && height >= SCREEN_HEIGHT);
}

void keyboard_repaint(void)
{
  screen_place_repaint();
}

void keyboard_start(void)
{
  int key = 0;
  for (size_t i = 0; const char *sequence = key_sequence(i, &key); i++) {
    define_key(sequence, 0); /* whatever the terminal type bound it to */
    if (key != 0)
      define_key(sequence, key);
  }
  set_escdelay(ESCAPE_WAIT_MS);
  struct termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0)
      def_prog_mode(); /* curses's own modes for the game, kept over a suspend */
  }
}

/* The rest of an escape sequence after its ESC, read whole: each code must
 * come within ESCAPE_WAIT_MS of the one before, and one that begins
 * something new goes back to be read next. The key it stands for (see
 * escape_key). */
static int read_escape(void)
{
  escape_sequence_t sequence;
  escape_begin(&sequence);
  wtimeout(stdscr, ESCAPE_WAIT_MS);
  for (;;) {
    const int code = wgetch(stdscr);
    if (code == ERR)
      break;
    const escape_step_t step = escape_add(&sequence, code);
    if (step == ESCAPE_ENDS_BEFORE)
      ungetch(code);
    if (step != ESCAPE_GOES_ON)
      break;
  }
  wtimeout(stdscr, -1);
  return escape_key(&sequence);
}

/* The next key within timeout_ms (-1: however long it takes), as curses
 * reads it, with an escape sequence curses did not know read whole; ERR
 * when none came in time or play is to stop. It waits in spells of
 * STOP_POLL_MS at most, so that a signal is seen even when it came just
 * before a spell began. */
static int read_key(int timeout_ms)
{
  int left = timeout_ms;
  for (;;) {
    const int spell = left < 0 || left > STOP_POLL_MS ? STOP_POLL_MS : left;
    wtimeout(stdscr, spell);
    const int key = wgetch(stdscr);
    wtimeout(stdscr, -1);
    if (key == ESCAPE_KEY)
      return read_escape();
    if (key != ERR || must_stop())
      return key;
    if (left >= 0 && (left -= spell) <= 0)
      return ERR;
  }
}

int keyboard_wait_until_fits(void)
{
  /* As large as curses's screen, so that nothing else of it shows. */
  WINDOW *notice = newwin(0, 0, 0, 0);
  int ended = 0;
  for (;;) {
    int width = 0;
    int height = 0;
    if (!terminal_size(&width, &height) || (width >= SCREEN_WIDTH && height >= SCREEN_HEIGHT))
      break;
    if (notice) {
      werase(notice);
      mvwprintw(notice, 0, 0, "qovarn needs %d x %d; this terminal is %d x %d.", SCREEN_WIDTH,
                SCREEN_HEIGHT, width, height);
      clearok(curscr, TRUE);
      wrefresh(notice);
    }
    const int key = read_key(-1);
    if (key == QUIT_KEY || key == ERR) {
      ended = key;
      break;
    }
  }
  if (notice)
    delwin(notice);
  return ended;
}

int keyboard_typed_key(int timeout_ms)
{
  for (;;) {
    const int key = read_key(timeout_ms);
    if (key == ERR)
      return ERR;
    const bool fits = keyboard_screen_fits();
    if (fits && key != KEY_RESIZE && key != REPAINT_KEY)
      return key;
    const int ended = fits ? 0 : keyboard_wait_until_fits();
    if (ended != 0)
      return ended;
    keyboard_repaint();
  }
}
