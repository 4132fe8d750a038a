/*
 * The generator program: obtains one level (generated, or loaded from the
 * save file), saves it when asked, prints it as text and then prints its
 * distance report. Standard output carries the printout and nothing else;
 * every failure is reported by the save file module, which ends the run.
 */
#include "generate_dungeon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "distance_map.h"
#include "generator.h"
#include "save_file.h"

/* Hardness limits of the distance report. A run passes cells below its
 * limit: 1 keeps to open floor, 255 tunnels through all but the border. The
 * printer blanks cells above its own limit: 0 blanks the rock of the first
 * map, 255 blanks nothing in the second. */
static constexpr int NON_TUNNELING_RUN_LIMIT = 1;
static constexpr int NON_TUNNELING_PRINT_LIMIT = 0;
static constexpr int TUNNELING_LIMIT = 255;

static bool in_room(const dungeon_t *d, int32_t y, int32_t x)
{
  for (int32_t i = 0; i < d->room_count; i++) {
    const room_t &r = d->room_list[i];
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h)
      return true;
  }
  return false;
}

static bool on_stair(const position_t *list, int32_t count, int32_t y, int32_t x)
{
  for (int32_t i = 0; i < count; i++)
    if (list[i].x == x && list[i].y == y)
      return true;
  return false;
}

/* The first rule that applies wins: border, player, staircases, rooms,
 * corridors, rock. Rooms go by their rectangles, not by hardness. */
char get_map_char(dungeon_t *d, int32_t y, int32_t x)
{
  if (y == 0 || y == MAP_HEIGHT - 1)
    return '-';
  if (x == 0 || x == MAP_WIDTH - 1)
    return '|';
  if (d->player_pos.x == x && d->player_pos.y == y)
    return '@';
  if (on_stair(d->upstair_list, d->upstair_count, y, x))
    return '<';
  if (on_stair(d->downstair_list, d->downstair_count, y, x))
    return '>';
  if (in_room(d, y, x))
    return '.';
  if (d->hardness[y][x] == 0)
    return '#';
  return ' ';
}

void draw_map(dungeon_t *d)
{
  for (int32_t y = 0; y < MAP_HEIGHT; y++) {
    for (int32_t x = 0; x < MAP_WIDTH; x++)
      putchar(get_map_char(d, y, x));
    putchar('\n');
  }
}

int main(int argc, char *argv[])
{
  bool load = false;
  bool save = false;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--save") == 0)
      save = true;
    if (strcmp(argv[i], "--load") == 0)
      load = true;
  }

  srand(static_cast<unsigned>(time(nullptr)));

  dungeon_t d = {};
  if (load)
    load_dungeon(&d);
  else
    gen_random_dungeon(&d);
  if (save)
    save_dungeon(&d);

  draw_map(&d);

  uint32_t non_tunneling_dist[MAP_HEIGHT][MAP_WIDTH] = {};
  uint32_t tunneling_dist[MAP_HEIGHT][MAP_WIDTH] = {};
  dijkstra_from_player(&d, non_tunneling_dist, NON_TUNNELING_RUN_LIMIT);
  draw_dist_map(&d, non_tunneling_dist, NON_TUNNELING_PRINT_LIMIT);
  dijkstra_from_player(&d, tunneling_dist, TUNNELING_LIMIT);
  draw_dist_map(&d, tunneling_dist, TUNNELING_LIMIT);

  free_dungeon(&d);
  return 0;
}
