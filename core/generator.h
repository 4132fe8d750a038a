#ifndef GENERATOR_H
#define GENERATOR_H

/*
 * The random level generator. Every draw goes through randrange and
 * randchance in a fixed order, so one seed of rand() gives one level.
 */

#include "dungeon.h"

/*
 * Attempts at one room before placement stops drawing for it. Ordinary
 * levels need a few hundred at most (172 over a million seeds); the limit
 * is there for rooms that leave no space the draws can hit, where drawing
 * on would never end. At the limit a level with MIN_ROOMS rooms or more
 * keeps the rooms it has (room_count and room_list shrink to them); one
 * with fewer takes the first 4 x 3 place that fits, scanning rows then
 * columns, without a draw, and goes on with the next room. A seed that
 * never meets the limit draws exactly as if there were none.
 */
#define ROOM_ATTEMPT_LIMIT 100000

QOVARN_BEGIN_C

/* Fills hardness, the room and staircase lists and player_pos of d with a
 * new level. The lists must not be allocated (a fresh record, or one that
 * free_dungeon has released); pc_sight and characters are left alone. The
 * lists are a few dozen bytes: if even they cannot be allocated, it prints
 * "Error: Out of memory while generating a level" and exits with -1. */
void gen_random_dungeon(dungeon_t *d);

/* The steps of gen_random_dungeon, in the order it runs them (the player's
 * cell is drawn last); each relies on the ones before it. generate_rooms
 * allocates room_list, generate_stairs the two staircase lists.
 * connect_rooms carves a corridor from a cell of room1 to one of room2. */
void init_dungeon_hardness(dungeon_t *d);
void generate_rooms(dungeon_t *d);
void generate_corridors(dungeon_t *d);
void connect_rooms(dungeon_t *d, int32_t room1, int32_t room2);
void generate_stairs(dungeon_t *d);

QOVARN_END_C

#endif /* GENERATOR_H */
