#ifndef SCREEN_LEVEL_H
#define SCREEN_LEVEL_H

/*
 * A small hand-made level for the screen tests, shared by the test programs
 * and the probe that draws it in a terminal:
 *
 *   rock of hardness 9 inside the border;
 *   room A at columns 3 to 8, rows 2 to 5; room B at columns 60 to 69,
 *   rows 12 to 16 (two rooms, so a search that stops at the first fails);
 *   a corridor along row 10 from column 10 to 50, and one down column 40
 *   from row 11 to row 18;
 *   up staircases at (5, 3) in room A and (40, 18) at the corridor's end;
 *   down staircases at (20, 10) on the corridor and (65, 14) in room B;
 *   characters '@' on (5, 3), 'k' on (7, 4), 'Z' on (30, 10), and three
 *   that stand on the border: 'B' on (0, 10), 'T' on (40, 0), 'C' on the
 *   corner (79, 20).
 *
 * The level record is allocated on its own, so that a read past its grids
 * is caught by the address sanitizer rather than landing in a neighbour.
 */

#include <cstdlib>

#include "dungeon.h"

struct ScreenLevel {
  dungeon_t *d = static_cast<dungeon_t *>(calloc(1, sizeof(dungeon_t)));
  room_t rooms[2] = {{.x = 3, .y = 2, .w = 6, .h = 4}, {.x = 60, .y = 12, .w = 10, .h = 5}};
  position_t up[2] = {{.x = 5, .y = 3}, {.x = 40, .y = 18}};
  position_t down[2] = {{.x = 20, .y = 10}, {.x = 65, .y = 14}};
  character_t player{}, kobold{}, zombie{}, on_left{}, on_top{}, on_corner{};

  ScreenLevel()
  {
    if (!d) {
      abort();
    }
    for (int y = 0; y < MAP_HEIGHT; y++) {
      for (int x = 0; x < MAP_WIDTH; x++) {
        bool border = y == 0 || y == MAP_HEIGHT - 1 || x == 0 || x == MAP_WIDTH - 1;
        d->hardness[y][x] = border ? 255 : 9;
      }
    }
    for (const room_t &r : rooms) {
      for (int y = r.y; y < r.y + r.h; y++) {
        for (int x = r.x; x < r.x + r.w; x++) {
          d->hardness[y][x] = 0;
        }
      }
    }
    for (int x = 10; x <= 50; x++) {
      d->hardness[10][x] = 0;
    }
    for (int y = 11; y <= 18; y++) {
      d->hardness[y][40] = 0;
    }
    d->room_count = 2;
    d->room_list = rooms;
    d->upstair_count = 2;
    d->upstair_list = up;
    d->downstair_count = 2;
    d->downstair_list = down;
    d->player_pos = up[0];
    put(&player, '@', 5, 3);
    put(&kobold, 'k', 7, 4);
    put(&zombie, 'Z', 30, 10);
    put(&on_left, 'B', 0, 10);
    put(&on_top, 'T', 40, 0);
    put(&on_corner, 'C', 79, 20);
  }
  ~ScreenLevel() { free(d); } /* the lists are ours, not free_dungeon's */
  ScreenLevel(const ScreenLevel &) = delete;
  ScreenLevel &operator=(const ScreenLevel &) = delete;

  void put(character_t *c, char symbol, int x, int y)
  {
    c->symbol = symbol;
    c->pos = {.x = static_cast<uint8_t>(x), .y = static_cast<uint8_t>(y)};
    d->characters[y][x] = c;
  }
};

#endif /* SCREEN_LEVEL_H */
