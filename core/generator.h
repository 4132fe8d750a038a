#ifndef GENERATOR_H
#define GENERATOR_H

/*
 * The random level generator. Every draw goes through randrange and
 * randchance in a fixed order, so one seed of rand() gives one level.
 */

#include "dungeon.h"

QOVARN_BEGIN_C

/* Fills hardness, the room and staircase lists and player_pos of d with a
 * new level. The lists must not be allocated (a fresh record, or one that
 * free_dungeon has released); pc_sight and characters are left alone. */
void gen_random_dungeon(dungeon_t *d);

/* The steps of gen_random_dungeon, in the order it runs them; each relies
 * on the ones before it. */
void init_dungeon_hardness(dungeon_t *d);
void generate_rooms(dungeon_t *d);
void generate_corridors(dungeon_t *d);
void connect_rooms(dungeon_t *d, int32_t room1, int32_t room2);
void generate_stairs(dungeon_t *d);

QOVARN_END_C

#endif /* GENERATOR_H */
