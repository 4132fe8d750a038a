/*
 * Whole game turns (see the header). Every monster starts its clock at 0
 * and adds its step each turn, so the turns it has taken are its clock
 * over its step.
 */
#include "turn_loop.h"

static double monster_turns(const game_t *g)
{
  double turns = 0;
  for (uint32_t i = 0; i < g->monster_count; i++)
    turns += g->monsters[i].next_turn / turn_step(g->monsters[i].speed);
  return turns;
}

static bool start(turn_loop_t *t)
{
  if (!game_start(&t->game, t->seed, t->monsters, false))
    return false;
  for (uint32_t i = 0; i < t->game.monster_count; i++) {
    t->game.monsters[i].monster->characteristics = t->kind;
    t->game.monsters[i].symbol = MONSTER_SYMBOLS[t->kind];
  }
  return true;
}

bool turn_loop_start(turn_loop_t *t, uint32_t monsters, uint32_t kind)
{
  t->seed = 1;
  t->monsters = monsters;
  t->kind = kind;
  t->monster_turns = 0;
  return start(t);
}

bool turn_loop_rest(turn_loop_t *t)
{
  game_command(&t->game, COMMAND_REST);
  return t->game.state == GAME_PLAYING;
}

bool turn_loop_next(turn_loop_t *t)
{
  t->monster_turns += monster_turns(&t->game);
  game_end(&t->game);
  t->seed++;
  return start(t);
}

void turn_loop_end(turn_loop_t *t, double *turns)
{
  t->monster_turns += monster_turns(&t->game);
  game_end(&t->game);
  *turns = t->monster_turns;
}
