#ifndef GAME_SCREEN_H
#define GAME_SCREEN_H

/*
 * What the game shows after each command, drawn through the screen modules
 * onto whichever curses screen is current: the terminal's when playing, one
 * without a terminal when a game becomes a web page.
 */

#include "game_rules.h"

QOVARN_BEGIN_C

/* Draws what the last command changed (the whole level when g->redraw is
 * set) and the message line, clears g's marks of what changed, and
 * refreshes the screen. */
void game_screen_show(game_t *g);

/* Carries out key as the game does: its command (see command_for_key),
 * and after a resize the whole screen is to be drawn again. */
void game_screen_command(game_t *g, int key);

/* Shows that the replay of an interrupted recording has played its last
 * key, the keys-th, with the game still on. */
void game_screen_show_cut(game_t *g, uint32_t keys);

/* The end screen of a game won or lost (display_win or display_lose), which
 * waits for a key; nothing for a game quit or still playing. */
void game_screen_show_end(const game_t *g);

QOVARN_END_C

#endif /* GAME_SCREEN_H */
