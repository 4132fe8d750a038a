/*
 * One buffer for every escaped text of the game's messages: a path may
 * take four bytes a byte once escaped, so a buffer is large, and the
 * messages are made one at a time.
 */
#include "shown_text.h"

#include <cerrno>

#include "report.h"

const char *shown_text(const char *text)
{
  static char shown[ESCAPED_PATH_SIZE];
  const int why = errno;
  escape_text(text, shown, sizeof shown);
  errno = why;
  return shown;
}
