#ifndef TURN_LOOP_H
#define TURN_LOOP_H

/*
 * Whole game turns for the benchmarks, the same here and in the browser's
 * build: the player rests, and every monster whose time comes before the
 * player's next turn moves. Every monster is given one kind (smart and
 * telepathic: each of their turns runs a full distance map). A game that
 * ends is followed by one of the next seed.
 */

#include "game_rules.h"

typedef struct turn_loop {
  game_t game;
  uint32_t seed;
  uint32_t monsters;
  uint32_t kind;        /* the NPC_ bits every monster gets */
  double monster_turns; /* of the games ended so far */
} turn_loop_t;

QOVARN_BEGIN_C

/* Starts the game of seed 1; false when memory ran out. */
bool turn_loop_start(turn_loop_t *t, uint32_t monsters, uint32_t kind);

/* One rest of the player and the monsters' turns it lets come: false when
 * the game is over, and turn_loop_next is to start the next one. */
bool turn_loop_rest(turn_loop_t *t);

/* The game of the next seed; false when memory ran out. */
bool turn_loop_next(turn_loop_t *t);

/* Ends the game; the monsters' turns of every game played, into
 * *monster_turns. */
void turn_loop_end(turn_loop_t *t, double *monster_turns);

QOVARN_END_C

#endif /* TURN_LOOP_H */
