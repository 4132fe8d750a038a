#ifndef SCREEN_PLACE_H
#define SCREEN_PLACE_H

/*
 * Where the game's screen of SCREEN_WIDTH x SCREEN_HEIGHT sits on a
 * terminal that may be larger: at its centre. The game draws on stdscr at
 * fixed rows and columns; while the screen is placed, stdscr is exactly
 * that size and stands at the centre of the terminal, so whatever the
 * game draws lands there and the rest of the terminal stays blank.
 */

#include "util.h"

QOVARN_BEGIN_C

/* Before curses starts: curses is to take the terminal's size, but never
 * less than SCREEN_WIDTH x SCREEN_HEIGHT, so that a terminal shrunk for a
 * while cuts nothing of what is drawn. False when that cannot be set (out
 * of memory). */
bool screen_place_prepare(void);

/* Once curses is up (init_screen), before anything is drawn: stdscr
 * becomes the game's screen at the centre of the terminal. False, with
 * stdscr as it was, when memory ran out. */
bool screen_place_start(void);

/* Sends the whole terminal again, over whatever it shows now, with the
 * game's screen as drawn at the centre of the terminal's size now (after
 * a resize, say). Nothing drawn on the screen changes. */
void screen_place_repaint(void);

/* Before curses ends: frees what screen_place_start made. */
void screen_place_end(void);

QOVARN_END_C

#endif /* SCREEN_PLACE_H */
