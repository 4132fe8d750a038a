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

QOVARN_BEGIN_C

/* Frees room_list, upstair_list and downstair_list, in that order. Leaves
 * the counts and the (now dangling) pointers as they were; the record itself
 * stays the caller's. */
void free_dungeon(dungeon_t *d);

QOVARN_END_C

#endif /* DUNGEON_H */
