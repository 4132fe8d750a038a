#ifndef KEYBOARD_H
#define KEYBOARD_H

/*
 * The keys of a game on the terminal, once curses has started. Every wait
 * for a key also watches for what ends play (a deferred signal, or input
 * that is gone), and keeps the screen whole meanwhile: a resize or Ctrl-L
 * paints it afresh, and while the terminal is smaller than the screen one
 * line saying so is all it shows. The sequences that terminals send for
 * the keys of the moves are taught to curses whatever the terminal type
 * says, and one that curses does not know is read whole, so that its
 * characters are never taken for keys of their own.
 */

#include "util.h"

QOVARN_BEGIN_C

/* Teaches curses, once it has started, every sequence key_sequence lists,
 * in place of what the terminal type binds it to, and has it wait
 * ESCAPE_WAIT_MS after ESC. Turns the terminal's flow control off (IXON,
 * IXOFF) for as long as curses has the terminal: Ctrl-S then never stops
 * the game's output, so that nothing the game draws can hold it up
 * before a signal's save, and comes in as a key like any other. The
 * modes are put back as they were when the terminal is given back. */
void keyboard_start(void);

/* True when the terminal holds the whole screen, or its size is unknown. */
bool keyboard_screen_fits(void);

/* Sends the whole screen again, over whatever the terminal shows now, at
 * the centre of the terminal's size now (see screen_place_repaint): what is
 * drawn stays as it is. */
void keyboard_repaint(void);

/* While the terminal is smaller than the screen, says so in a window of
 * its own, so that the game's screen stays as drawn underneath, and waits
 * for it to be large enough: 0 then; QUIT_KEY when Q was typed meanwhile,
 * ERR when play is to stop. Every other key is dropped. */
int keyboard_wait_until_fits(void);

/* The next key typed within timeout_ms (-1: however long it takes), an
 * escape sequence read whole as the key it stands for (see escape_key);
 * ERR when none came in time or play is to stop. A resize or Ctrl-L paints
 * the screen afresh, and a terminal too small holds the game in
 * keyboard_wait_until_fits (Q typed there comes back as Q): none of that
 * is a key of the game. */
int keyboard_typed_key(int timeout_ms);

QOVARN_END_C

#endif /* KEYBOARD_H */
