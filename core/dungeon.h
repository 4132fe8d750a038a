#ifndef DUNGEON_H
#define DUNGEON_H

/*
 * The level record shared by the generator program and the game modules.
 *
 * Grids are [y][x], rows outer. Hardness 0 is open floor (room or corridor),
 * 1 to 254 is rock, 255 is the border ring (row 0, row 20, column 0, column
 * 79). Room and corridor cells are told apart by room_list, not hardness.
 */

#include "character.h"

#define MAP_WIDTH 80
#define MAP_HEIGHT 21
#define MAX_ROOMS 12
#define MIN_ROOMS 6

/* Columns x to x+w-1 of rows y to y+h-1. */
typedef struct room {
  uint8_t x;
  uint8_t y;
  uint8_t w;
  uint8_t h;
} room_t;

static_assert(sizeof(room_t) == 4, "room_t is four bytes");
static_assert(MAP_WIDTH * MAP_HEIGHT == 1680, "the grid holds 1680 cells");

/*
 * One level. The record belongs to whoever declares it; the three lists are
 * allocated with malloc by whoever fills it (generator or loader), each with
 * exactly its count of entries, and released by free_dungeon. pc_sight and
 * characters are the game program's: the generator program never touches
 * them, and the level never owns the characters.
 */
typedef struct dungeon {
  uint8_t hardness[MAP_HEIGHT][MAP_WIDTH];
  uint8_t pc_sight[MAP_HEIGHT][MAP_WIDTH]; /* non-zero where the player sees */
  uint16_t room_count;
  room_t *room_list;
  uint16_t upstair_count;
  position_t *upstair_list;
  uint16_t downstair_count;
  position_t *downstair_list;
  position_t player_pos;
  character_t *characters[MAP_HEIGHT][MAP_WIDTH]; /* null where nobody stands */
} dungeon_t;

/* Staircase bits answered by stairs_on. */
#define STAIR_UP 0x1u
#define STAIR_DOWN 0x2u

QOVARN_BEGIN_C

/* The questions every module asks about a cell, row first like the grids.
 * Any int is a fair question: a cell off the grid is on none of them. */

/* True when (y, x) lies on the 80 x 21 grid. */
inline bool is_on_grid(int y, int x)
{
  return y >= 0 && y < MAP_HEIGHT && x >= 0 && x < MAP_WIDTH;
}

/* True when (y, x) lies on the border ring: row 0 or 20, column 0 or 79. */
inline bool is_border(int y, int x)
{
  return is_on_grid(y, x) && (y == 0 || y == MAP_HEIGHT - 1 || x == 0 || x == MAP_WIDTH - 1);
}

/* True when (y, x) lies on the grid inside the border ring. */
inline bool is_interior(int y, int x)
{
  return y > 0 && y < MAP_HEIGHT - 1 && x > 0 && x < MAP_WIDTH - 1;
}

/* True when (y, x) lies within one of d's rooms, hardness aside. */
bool is_in_room(const dungeon_t *d, int y, int x);

/* The staircases d lists on (y, x): STAIR_UP, STAIR_DOWN, both (a loaded
 * level may list one cell in both lists) or 0. */
uint32_t stairs_on(const dungeon_t *d, int y, int x);

/* Frees room_list, upstair_list and downstair_list, in that order. Leaves
 * the counts and the (now dangling) pointers as they were; the record itself
 * stays the caller's. */
void free_dungeon(dungeon_t *d);

QOVARN_END_C

#endif /* DUNGEON_H */
