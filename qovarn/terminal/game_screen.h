#ifndef GAME_SCREEN_H
#define GAME_SCREEN_H

/*
 * What the game shows after each command, drawn through the view (the
 * level as the player knows it, the status line, colour) onto whichever
 * curses screen is current: the terminal's when playing, one without a
 * terminal when a game becomes a web page. Both take each key the same
 * way, so a page shows what the terminal showed.
 */

#include "game_rules.h"
#include "game_view.h"

QOVARN_BEGIN_C

/* Draws what the last command changed (the whole screen after a repaint or
 * on a new level), the message line and the status line, clears g's marks
 * of what changed, and refreshes the screen. False when memory ran out for
 * what the player has seen. */
bool game_screen_show(game_view_t *v, game_t *g);

/* Carries out key as the game does: its command (see command_for_key);
 * after a resize the whole screen is to be drawn again, and a key that
 * means nothing has the message line say where help is. */
void game_screen_command(game_view_t *v, game_t *g, int key);

/* Shows that the replay of an interrupted recording has played its last
 * key, the keys-th, with the game still on; false as game_screen_show. */
bool game_screen_show_cut(game_view_t *v, game_t *g, uint32_t keys);

/* The end screen of a game won or lost (display_win or display_lose), which
 * waits for a key; nothing for a game quit or still playing. */
void game_screen_show_end(const game_t *g);

QOVARN_END_C

#endif /* GAME_SCREEN_H */
