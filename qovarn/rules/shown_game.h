#ifndef SHOWN_GAME_H
#define SHOWN_GAME_H

/*
 * What a player is shown of a game between two commands, as the rules see
 * it, and nothing more: the cells in sight, the monsters in view as look
 * tells them, the monsters heard by the way they lie, the cells they could
 * step onto before the player's next move (under rules of foresight), the
 * way to each monster left when few are, and the status line's numbers.
 * What the player has seen of the level is the map memory's. A front end
 * draws from it; a player that is a program plays from it alone.
 */

#include <cstdint>

#include "game_rules.h"
#include "monster_reach.h"

/* Moves before the player's next move of a monster whose moves are not
 * shown (rules without foresight). */
#define MOVES_NOT_SHOWN UINT32_MAX

/* The most monsters in view at once: sight reaches SIGHT_RADIUS cells. */
#define SHOWN_IN_VIEW_MAX ((2 * SIGHT_RADIUS + 1) * (2 * SIGHT_RADIUS + 1))
/* The most monsters heard at once: hearing reaches HEARING_RADIUS cells. */
#define SHOWN_HEARD_MAX ((2 * HEARING_RADIUS + 1) * (2 * HEARING_RADIUS + 1))

/* A monster in view, as look tells it. */
typedef struct shown_monster {
  position_t pos;
  uint32_t kind; /* its NPC_ bits: look names its traits */
  int32_t speed;
  uint32_t moves; /* before the player's next move, or MOVES_NOT_SHOWN */
} shown_monster_t;

/* A monster heard: only the way it lies and whether it digs. */
typedef struct shown_sound {
  compass_t way;
  bool digging; /* a tunneller */
} shown_sound_t;

/* A monster left, when few are: the way to it and whether it is far. */
typedef struct shown_left {
  compass_t way;
  bool far; /* more than FAR_CELLS off */
} shown_left_t;

typedef struct shown_game {
  position_t player;
  uint32_t depth;
  uint32_t turns;
  uint32_t monsters_left;
  uint32_t stairs;                         /* STAIR_ bits of the player's cell */
  uint8_t in_sight[MAP_HEIGHT][MAP_WIDTH]; /* the cells drawn as in sight */
  uint32_t in_view;                        /* monsters in view, nearest first */
  shown_monster_t seen[SHOWN_IN_VIEW_MAX];
  uint32_t heard; /* nearest first */
  shown_sound_t sounds[SHOWN_HEARD_MAX];
  /* Under rules of foresight, 1 on every cell a monster in view or heard
   * could step onto before the player's next move; all 0 otherwise. */
  uint8_t reach[MAP_HEIGHT][MAP_WIDTH];
  uint32_t left; /* the monsters left, nearest first, when few are */
  shown_left_t lefts[FEW_LEFT];
} shown_game_t;

QOVARN_BEGIN_C

/* Fills s from g, between two commands. Draws nothing, changes nothing. */
void game_shown(const game_t *g, shown_game_t *s);

QOVARN_END_C

#endif /* SHOWN_GAME_H */
