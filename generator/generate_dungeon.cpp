/*
 * The generator program: obtains one level (generated, or loaded from the
 * save file), saves it when asked, prints it as text and then prints its
 * distance report. Standard output carries the printout and nothing else.
 * Every failure of the save file (a file size limit included) is reported
 * by its module, which ends the run with status 255; output that cannot be written (a full disk, a
 * closed descriptor) is reported here, with status 1.
 */
#include "generate_dungeon.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "distance_map.h"
#include "generator.h"
#include "report.h"
#include "save_file.h"

/* The printer blanks cells above its own limit, the opposite sense to a
 * run's: 0 blanks the rock of the floor-only map, 255 (the highest
 * hardness) blanks nothing in the tunnelling one. */
static constexpr int FLOOR_PRINT_LIMIT = 0;
static constexpr int TUNNEL_PRINT_LIMIT = UINT8_MAX;

/* The first rule that applies wins: border, player, staircases, rooms,
 * corridors, rock. Rooms go by their rectangles, not by hardness. */
char get_map_char(dungeon_t *d, int32_t y, int32_t x)
{
  if (is_border(y, x))
    return y == 0 || y == MAP_HEIGHT - 1 ? '-' : '|';
  if (d->player_pos.x == x && d->player_pos.y == y)
    return '@';
  const uint32_t stairs = stairs_on(d, y, x);
  if (stairs & STAIR_UP)
    return '<';
  if (stairs & STAIR_DOWN)
    return '>';
  if (is_in_room(d, y, x))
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
  /* A file size limit makes a write fail (EFBIG), which the save reports
   * as a failed write, rather than end the program unexplained. */
  signal(SIGXFSZ, SIG_IGN);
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
  dijkstra_from_player(&d, non_tunneling_dist, FLOOR_LIMIT);
  draw_dist_map(&d, non_tunneling_dist, FLOOR_PRINT_LIMIT);
  dijkstra_from_player(&d, tunneling_dist, TUNNEL_LIMIT);
  draw_dist_map(&d, tunneling_dist, TUNNEL_PRINT_LIMIT);

  free_dungeon(&d);
  const int error = close_standard_output();
  if (error != 0) {
    fprintf(stderr, "Error: Cannot write the printout to standard output: %s\n", strerror(error));
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
