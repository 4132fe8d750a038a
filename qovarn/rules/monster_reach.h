#ifndef MONSTER_REACH_H
#define MONSTER_REACH_H

/*
 * What the player can know of the monsters before moving: how many moves
 * each gets before the player's next move, the cells it could step onto
 * in them, which monsters out of sight are heard and the way they lie,
 * and, when few are left, the way to each. All of it follows from the
 * game between two commands; nothing here draws from the game's random
 * generator or changes the game, so showing it or not leaves a game and
 * its recording as they are.
 *
 * The player moves at most one cell and a monster at most two (the
 * fastest moves twice in the player's turn), so a monster that can kill
 * the player before the player's next move stands within 3 cells now:
 * within sight, or within hearing, which reaches farther.
 */

#include <cstddef>
#include <cstdint>

#include "game_rules.h"

/* Under rules that hear, a monster out of sight is heard when it stands no
 * more than this many cells off (across, down or both: the larger), rock
 * or not between. */
#define HEARING_RADIUS 4

/* The most moves a monster gets between two moves of the player's. */
#define MONSTER_MOVES_MAX 2

/* Under rules that guide, with this many monsters left or fewer the
 * player is told the way to each. */
#define FEW_LEFT 3

/* Farther than this many cells, a monster left is "far" that way. */
#define FAR_CELLS 20

/* The eight ways, as the compass rose reads, and here. */
typedef enum compass {
  COMPASS_HERE,
  COMPASS_NORTH,
  COMPASS_NORTH_EAST,
  COMPASS_EAST,
  COMPASS_SOUTH_EAST,
  COMPASS_SOUTH,
  COMPASS_SOUTH_WEST,
  COMPASS_WEST,
  COMPASS_NORTH_WEST
} compass_t;

QOVARN_BEGIN_C

/* The way from from to to, by the nearest of the eight: straight across
 * or down while the other difference is less than about half of it,
 * else the diagonal. */
compass_t compass_way(position_t from, position_t to);

/* "north", "north-east", ..., "here". A static string. */
const char *compass_word(compass_t way);

/* Cells between a and b, across, down or both: the larger difference. */
uint32_t cells_apart(position_t a, position_t b);

/* How many moves monster m, alive, makes after the player's coming move
 * and before the player's next one, from the turn queue's clocks: 0, 1
 * or 2 (MONSTER_MOVES_MAX). g is between two commands. */
uint32_t game_moves_before_next(const game_t *g, const character_t *m);

/* Sets reach[y][x] to 1 for every cell that monster m could step onto in
 * its moves before the player's next move (game_moves_before_next): open
 * floor a move a cell; rock, for a tunneller, as many moves as it takes to
 * grind it open (game_moves_to_player counts them the same way). Its own
 * cell is not marked; other cells are left as they are, so the reaches of
 * several monsters can be laid on one grid. */
void game_reach(const game_t *g, const character_t *m, uint8_t reach[MAP_HEIGHT][MAP_WIDTH]);

/* Sets reach to the cells that the monsters shown, those in view and those
 * heard, could step onto before the player's next move (game_reach of
 * each), under rules of foresight; all 0 under others. */
void game_shown_reach(const game_t *g, uint8_t reach[MAP_HEIGHT][MAP_WIDTH]);

/* Whether monster m could step onto the player's cell or a cell beside it
 * that the player could step onto, before the player's next move. */
bool game_threatens(const game_t *g, const character_t *m);

/* Whether the player hears monster m now: g's rules hear, m is alive, out
 * of sight and within HEARING_RADIUS. */
bool game_hears(const game_t *g, const character_t *m);

/* The monsters the player hears, nearest first (ties in the order they
 * were placed), at most size of them into out; returns how many are heard,
 * which may be more than size. */
uint32_t game_heard(const game_t *g, const character_t **out, uint32_t size);

/* The monsters left, nearest first (ties in the order they were placed),
 * at most size into out, when g's rules guide and FEW_LEFT or fewer are
 * left; returns how many were put, 0 otherwise. */
uint32_t game_few_left(const game_t *g, const character_t **out, uint32_t size);

/* What the player hears, in words, for one heard at least: "You hear
 * digging to the west." (a tunneller), "You hear a monster to the
 * north.", "You hear monsters to the west and the north.", "You hear 3
 * monsters, the nearest digging to the west." Into out, size bytes. */
void game_heard_words(const game_t *g, char *out, size_t size);

/* Where the monsters left lie, in words, when few are (game_few_left
 * finds one at least): "The last one is far to the east.", "The last 3
 * are east, far south and north-west." Into out, size bytes. */
void game_few_left_words(const game_t *g, char *out, size_t size);

QOVARN_END_C

#endif /* MONSTER_REACH_H */
