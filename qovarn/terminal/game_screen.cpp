/*
 * The game's screen after a command: the view draws it; this file is what
 * the terminal game and the web page share of taking a key.
 */
#include "game_screen.h"

#include <cstdio>

#include "display_result.h"
#include "keys.h"

#include <curses.h> /* last: its macros break headers included after it */

bool game_screen_show(game_view_t *v, game_t *g)
{
  return view_show(v, g);
}

void game_screen_command(game_view_t *v, game_t *g, int key)
{
  const command_t cmd = command_for_key(key);
  if (key == KEY_RESIZE)
    v->repaint = true;
  v->unknown_key = cmd == COMMAND_NONE && key != KEY_RESIZE;
  game_command(g, cmd);
}

bool game_screen_show_cut(game_view_t *v, game_t *g, uint32_t keys)
{
  snprintf(g->message, sizeof g->message,
           "The recording stops here, cut short after %u keys. Press a key.", keys);
  return view_show(v, g);
}

void game_screen_show_end(const game_t *g)
{
  if (g->state == GAME_WON)
    display_win();
  else if (g->state == GAME_LOST)
    display_lose();
}
