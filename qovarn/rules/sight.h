#ifndef SIGHT_H
#define SIGHT_H

/*
 * What the player sees: pc_sight filled from player_pos, by the rule of
 * the game's version. Both ways see cells no farther than SIGHT_RADIUS
 * (straight-line distance, squared and compared as integers) and see
 * walls, but nothing behind them. Rock and the border block sight; open
 * floor does not.
 */

#include "dungeon.h"
#include "rules_version.h"

/* The player sees cells no farther than this, in cells, straight line. */
#define SIGHT_RADIUS 8

QOVARN_BEGIN_C

/* Fills d->pc_sight from d->player_pos by rule. */
void sight_fill(dungeon_t *d, sight_rule_t rule);

/* SIGHT_LINES: a cell is seen when every cell strictly between it and the
 * player on the Bresenham line from the player is open floor. Not
 * symmetric: a floor cell may be seen from the player and not see it. */
void sight_fill_lines(dungeon_t *d);

/* SIGHT_SHADOWCAST: symmetric shadowcasting, a quadrant at a time. A floor
 * cell is lit when its centre lies in the light, and seen when, besides,
 * lit floor joins it to the player and, looked at from it, the player to
 * it: so a seen floor cell sees the player, and no seen floor cell stands
 * apart from the others beyond cells not seen. A wall is seen when it is
 * lit beside a seen floor cell; the player's own cell always. Reads and
 * writes only the cells within twice the radius of the player, besides
 * clearing pc_sight; each floor cell the light joins to the player costs
 * a part of a cast back from it, rarely a whole one. */
void sight_fill_shadowcast(dungeon_t *d);

QOVARN_END_C

#endif /* SIGHT_H */
