/*
 * The game's screen after a command: the level through draw_dungeon or,
 * for the cells that changed, draw_position, and the message line.
 */
#include "game_screen.h"

#include <cstdio>
#include <cstring>

#include "display_result.h"
#include "draw_dungeon.h"
#include "keys.h"

#include <curses.h> /* last: its macros break headers included after it */

void game_screen_show(game_t *g)
{
  if (g->redraw) {
    draw_dungeon(&g->d);
    g->redraw = false;
    memset(g->dirty, 0, sizeof g->dirty);
  } else {
    for (int y = 0; y < MAP_HEIGHT; y++) {
      for (int x = 0; x < MAP_WIDTH; x++) {
        if (g->dirty[y][x]) {
          draw_position(&g->d, x, y);
          g->dirty[y][x] = 0;
        }
      }
    }
  }
  display_message(g->message);
  refresh_screen();
}

void game_screen_command(game_t *g, int key)
{
  if (key == KEY_RESIZE)
    g->redraw = true;
  game_command(g, command_for_key(key));
}

void game_screen_show_cut(game_t *g, uint32_t keys)
{
  snprintf(g->message, sizeof g->message,
           "The recording stops here, cut short after %u keys. Press a key.", keys);
  game_screen_show(g);
}

void game_screen_show_end(const game_t *g)
{
  if (g->state == GAME_WON)
    display_win();
  else if (g->state == GAME_LOST)
    display_lose();
}
