#ifndef MOVEMENT_LOGIC_H
#define MOVEMENT_LOGIC_H

/*
 * Which cell a monster wants to enter next.
 */

#include "dungeon.h"

QOVARN_BEGIN_C

/* The cell monster c wants to enter on level d; its own cell means it
 * stays. Updates c->monster->last_seen and writes nothing else. c must be a
 * monster (player null, monster set) standing on the level. */
position_t monster_move(dungeon_t *d, character_t *c);

QOVARN_END_C

#endif /* MOVEMENT_LOGIC_H */
