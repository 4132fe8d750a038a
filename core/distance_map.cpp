#include "distance_map.h"
void dijkstra_from_pos(dungeon_t *, uint32_t[MAP_HEIGHT][MAP_WIDTH], int, int, int) {}
