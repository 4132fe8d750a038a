#ifndef TERMINAL_H
#define TERMINAL_H

/*
 * Whether the game can run on this terminal, asked before curses starts so
 * that a refusal leaves the terminal exactly as it was.
 */

#include <cstddef>

#include "util.h"

QOVARN_BEGIN_C

/* True when standard input and output are a terminal that curses knows
 * (TERM) and can move the cursor on, of at least min_width x min_height
 * cells. Otherwise false, with one line
 * (no "Error: ", no newline) in error. */
bool terminal_is_usable(int min_width, int min_height, char *error, size_t size);

QOVARN_END_C

#endif /* TERMINAL_H */
