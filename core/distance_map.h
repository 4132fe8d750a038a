#ifndef DISTANCE_MAP_H
#define DISTANCE_MAP_H

/*
 * Dijkstra distance maps over the cell grid, eight directions, where leaving
 * a cell of hardness h costs 1 + h / 85. A cell takes part in a run when its
 * hardness is below the run's limit: 1 keeps to open floor, 255 tunnels.
 */

#include <climits>
#include <cstdint>

#include "dungeon.h"
#include "heap.h"

/* The two limits a run is given: open floor alone (hardness 0), or every
 * cell but the border ring (255), tunnelling through rock. */
#define FLOOR_LIMIT 1
#define TUNNEL_LIMIT 255

/* One cell during a run. hn is the cell's node while it waits in the
 * heap, null otherwise; pos is row first: pos[0] is y, pos[1] is x; cost is
 * the least found so far, INT_MAX while none is known. */
typedef struct dijkstra_path {
  heap_node_t *hn;
  uint8_t pos[2];
  int32_t cost;
} dijkstra_path_t;

QOVARN_BEGIN_C

/* Fills dist with the least cost from (x, y), INT_MAX where no path exists
 * or the cell is not passable. The source must lie on the grid. Reads only
 * d->hardness. Runs share one static table: never two at once. Allocates one
 * heap node per passable cell and frees each before returning.
 * A border cell is never passable on a level with its 255 ring; on any other
 * level (or with a limit above 255) a border cell below the limit takes part
 * like any other cell, receiving and passing on costs, and steps off the
 * grid are skipped. */
void dijkstra_from_pos(dungeon_t *d, uint32_t dist[MAP_HEIGHT][MAP_WIDTH], int hardness_limit,
                       int x, int y);

/* dijkstra_from_pos from d->player_pos. */
void dijkstra_from_player(dungeon_t *d, uint32_t dist[MAP_HEIGHT][MAP_WIDTH], int hardness_limit);

/* Prints dist as 21 lines of 80 characters: '@' at the player, ' ' where the
 * hardness exceeds hardness_limit, 'X' for INT_MAX, else the last digit. */
void draw_dist_map(dungeon_t *d, uint32_t dist[MAP_HEIGHT][MAP_WIDTH], int hardness_limit);

/* key->cost - with->cost of two dijkstra_path_t records. */
int32_t dijkstra_path_cmp(const void *key, const void *with);

QOVARN_END_C

#endif /* DISTANCE_MAP_H */
