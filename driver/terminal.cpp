/*
 * The terminal checks. The size comes from the terminal driver (TIOCGWINSZ),
 * which is where curses takes it from too; the type is looked up in the
 * terminal database the way curses will, and the description let go again.
 */
#include "terminal.h"

#include <cstdio>
#include <cstdlib>

#include <sys/ioctl.h>
#include <unistd.h>

#include "report.h"

#include <curses.h>
#include <term.h>

bool terminal_is_usable(int min_width, int min_height, char *error, size_t size)
{
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    snprintf(error, size, "qovarn needs a terminal for its input and output");
    return false;
  }
  const char *type = getenv("TERM");
  if (!type || !*type) {
    snprintf(error, size, "TERM is not set, so the terminal type is unknown");
    return false;
  }
  static char shown[ESCAPED_PATH_SIZE];
  escape_text(type, shown, sizeof shown);
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    snprintf(error, size, "the terminal type \"%s\" is unknown", shown);
    return false;
  }
  /* curses refuses, with a message of its own, a terminal that cannot
   * place the cursor (such as "dumb"); say so here instead. */
  const char *cup = tigetstr("cup");
  const bool addressable = cup && cup != reinterpret_cast<char *>(-1);
  del_curterm(cur_term);
  if (!addressable) {
    snprintf(error, size, "the terminal type \"%s\" cannot move the cursor", shown);
    return false;
  }
  struct winsize ws = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    snprintf(error, size, "cannot tell the size of the terminal");
    return false;
  }
  if (ws.ws_col < min_width || ws.ws_row < min_height) {
    snprintf(error, size, "the terminal is %u x %u; qovarn needs at least %d x %d", ws.ws_col,
             ws.ws_row, min_width, min_height);
    return false;
  }
  return true;
}
