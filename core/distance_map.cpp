#include "distance_map.h"
void dijkstra_from_pos(dungeon_t *, uint32_t[MAP_HEIGHT][MAP_WIDTH], int, int, int) {}
void dijkstra_from_player(dungeon_t *, uint32_t[MAP_HEIGHT][MAP_WIDTH], int) {}
void draw_dist_map(dungeon_t *, uint32_t[MAP_HEIGHT][MAP_WIDTH], int) {}
