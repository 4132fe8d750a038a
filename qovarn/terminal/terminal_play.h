#ifndef TERMINAL_PLAY_H
#define TERMINAL_PLAY_H

/*
 * The play layer on the terminal: its screens drawn on the curses screen
 * through the screen modules (draw_dungeon and draw_position for the
 * level, display_message for the message line, refresh_screen, and the end
 * screens display_win and display_lose), the palette's looks as colour
 * pairs, and the keys typed handed in as the play layer asks for them,
 * with what only a terminal has: typed-ahead keys dropped, a resize, and
 * the signals that stop a game.
 */

#include "palette.h"
#include "play.h"

/* Why terminal_play_run came back. */
typedef enum terminal_play_event {
  TERMINAL_PLAY_SAVE,      /* S, or a stop (*stop set): the game is to be saved */
  TERMINAL_PLAY_OVER,      /* the game played has just ended: keep its score, then run on */
  TERMINAL_PLAY_DONE,      /* nothing more to show */
  TERMINAL_PLAY_NO_MEMORY, /* memory ran out for the screen */
} terminal_play_event_t;

QOVARN_BEGIN_C

/* Looks from now on, after init_screen: colours for a background bg when
 * colour is allowed and the screen has them; else attributes alone, so
 * that cells out of sight and the player still stand apart. */
void terminal_play_looks(play_t *p, bool colour, background_t bg);

/* Whether the environment allows colour: NO_COLOR is unset or empty. */
bool colour_allowed(void);

/* Draws the steps p drew since last time. */
void terminal_play_draw(play_t *p);

/* Draws p's steps on the terminal from now on, and its first screen;
 * false when memory ran out. A replay of no keys may be over then. */
bool terminal_play_start(play_t *p);

/* Hands p the keys typed and the time until something is for the caller
 * to do. A stop (an ending signal came, or input is gone) during the game
 * comes back as a save, with *stop set: a signal during a key's command
 * before its screen is drawn. */
terminal_play_event_t terminal_play_run(play_t *p, bool *stop);

QOVARN_END_C

#endif /* TERMINAL_PLAY_H */
