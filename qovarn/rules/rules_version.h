#ifndef RULES_VERSION_H
#define RULES_VERSION_H

/*
 * The versions of the rules. A game is played under one version from its
 * first key to its last: a recording and a saved game name theirs, and a
 * game played again, or taken up again, keeps it, so that one seed, one
 * level and one series of keys give one game whatever came after. New
 * games take RULES_LATEST. Each rule that changes a game's course is a
 * field here, so the table of versions shows at a glance what differs.
 */

#include <cstdint>

#include "util.h"

/* The rules of every game recorded before the rules had a version:
 * recordings of format 1 and 2 and the saved games that hold them. */
#define RULES_FIRST 1
/* The rules new games are played under. */
#define RULES_LATEST 3
/* The last version this program knows: games of every version from
 * RULES_FIRST to it play, replay and resume. */
#define RULES_NEWEST 3

/* How pc_sight is filled from the player's cell. */
typedef enum sight_rule {
  SIGHT_LINES,     /* a cell is seen when the line drawn to it crosses only open floor */
  SIGHT_SHADOWCAST /* symmetric shadowcasting: a seen floor cell sees the player */
} sight_rule_t;

/* One version. The records live in the module's table; callers hold
 * pointers to them for as long as the program runs. */
typedef struct rules_version {
  uint32_t number;
  sight_rule_t sight;
  bool fair_start; /* monsters start too far off to reach the player in its first turns */
  bool disturb;    /* a monster coming into view is told, and ends a run or a long rest */
  bool runs;       /* the run commands and the long rest exist */
  bool level_news; /* a new level's greeting tells its depth and what stands underfoot */
  /* Monsters out of sight within HEARING_RADIUS are heard, by the way
   * they lie; one newly heard disturbs, and a run or a long rest stops
   * while one is heard. */
  bool hearing;
  /* Look tells how many moves each monster makes before the player's next
   * move, and the map marks the cells the monsters in view or heard could
   * step onto by then. What is shown only: it changes no game. */
  bool foresight;
  /* When few monsters are left (FEW_LEFT), the player is told the way to
   * each; a long rest at its limit and the staircase that led to a level
   * are told. */
  bool guidance;
} rules_version_t;

QOVARN_BEGIN_C

/* The rules of version number, or null when this program does not know it. */
const rules_version_t *rules_version_find(uint32_t number);

/* The rules of new games, RULES_LATEST's. */
const rules_version_t *rules_version_latest(void);

QOVARN_END_C

#endif /* RULES_VERSION_H */
