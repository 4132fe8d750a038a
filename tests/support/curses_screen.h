#ifndef CURSES_SCREEN_H
#define CURSES_SCREEN_H

/*
 * A curses screen of 80 x 24 that writes to no terminal, read back as the
 * play layer's cells: what a terminal would show after the last refresh,
 * character and look. The game's drawing goes to it as to a terminal's.
 */

#include "play_screen.h"

/* Brings up the screen, writing to /dev/null and reading no keys (a key
 * wait returns at once), set up as init_screen sets up the terminal, with
 * colours as the terminal type term_type has them; it becomes the screen
 * that the drawing modules draw on. False, with nothing held, when
 * /dev/null cannot be opened or the type is not known. */
bool curses_screen_open(const char *term_type);

/* What the screen shows now (what the last refresh sent), into f. */
void curses_screen_read(play_screen_t *f);

/* Ends the screen and frees it. */
void curses_screen_close(void);

#endif /* CURSES_SCREEN_H */
