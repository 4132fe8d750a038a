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

QOVARN_BEGIN_C

/* Fills dist with the least cost from (x, y), INT_MAX where no path exists
 * or the cell is not passable. The source must lie on the grid. Reads only
 * d->hardness. Runs share one static table: never two at once. */
void dijkstra_from_pos(dungeon_t *d, uint32_t dist[MAP_HEIGHT][MAP_WIDTH],
                       int hardness_limit, int x, int y);

/* dijkstra_from_pos from d->player_pos. */
void dijkstra_from_player(dungeon_t *d, uint32_t dist[MAP_HEIGHT][MAP_WIDTH],
                          int hardness_limit);

/* Prints dist as 21 lines of 80 characters: '@' at the player, ' ' where the
 * hardness exceeds hardness_limit, 'X' for INT_MAX, else the last digit. */
void draw_dist_map(dungeon_t *d, uint32_t dist[MAP_HEIGHT][MAP_WIDTH],
                   int hardness_limit);

/* key->cost - with->cost of two dijkstra_path_t records. */
int32_t dijkstra_path_cmp(const void *key, const void *with);

QOVARN_END_C

#endif /* DISTANCE_MAP_H */
