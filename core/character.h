#ifndef CHARACTER_H
#define CHARACTER_H

/*
 * The characters that stand on a level: the player and the monsters. The
 * game program owns every record; the level only points at them.
 */

#include "util.h"

/* Monster characteristics, one bit each; the sixteen combinations index
 * MONSTER_SYMBOLS. */
#define NPC_SMART 0x1u   /* follows shortest paths, remembers the player */
#define NPC_TELE 0x2u    /* always knows the player's cell */
#define NPC_TUNNEL 0x4u  /* may move through rock */
#define NPC_ERRATIC 0x8u /* moves at random on about half its moves */

/* The symbol of each combination of the NPC_ bits, in the order of their
 * values: the one table the rules and the screen module's monster_chars
 * are both made from. */
#define MONSTER_SYMBOLS "0123456789abcdef"

/* The player character's own data; target is the game program's. */
typedef struct player_character {
  position_t target;
} pc_t;

/* A monster's own data. */
typedef struct monster {
  uint32_t characteristics; /* NPC_ bits */
  position_t last_seen;     /* where it last knew the player to be */
} monster_t;

typedef struct character {
  pc_t *player;       /* set exactly for the player character */
  monster_t *monster; /* read only when player is null */
  position_t pos;     /* the cell the character stands on */
  int32_t speed;      /* speed, seq_num, next_turn and alive are the game's */
  int32_t seq_num;
  int32_t next_turn;
  int32_t alive;
  char symbol; /* what the screen shows for it */
} character_t;

/* 0 for the player; otherwise the monster's characteristics masked with
 * bit, so the bit's own value when present. */
inline uint32_t has_characteristic_bit(const character_t *c, uint32_t bit)
{
  return c->player ? 0u : c->monster->characteristics & bit;
}

/* has_characteristic(c, TUNNEL) tests NPC_TUNNEL; c is evaluated once. */
#define has_characteristic(c, name) has_characteristic_bit((c), NPC_##name)

#endif /* CHARACTER_H */
