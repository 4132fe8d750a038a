#ifndef MAP_MEMORY_H
#define MAP_MEMORY_H

/*
 * What the player knows of the level: a level record of its own, drawn
 * like the true one, whose cells are what the player has seen. A cell
 * never seen is rock, so it draws blank; a cell seen keeps what it showed
 * when last seen (its hardness, whether it is a room cell, its staircase);
 * only the characters on cells in sight now stand on it.
 */

#include "dungeon.h"

typedef struct map_memory {
  /* The remembered level. Its room list holds the room cells seen, as runs
   * along a row (one-row rooms), since a room cell is known by a rectangle
   * that holds it; its staircase lists hold the staircases seen. The lists
   * are malloc'd and released by map_memory_free. pc_sight and player_pos
   * are the true level's as last seen; characters holds the player and
   * the monsters on cells in sight, pointing into the game's records. */
  dungeon_t d;
  uint8_t seen[MAP_HEIGHT][MAP_WIDTH]; /* non-zero: seen at some time on this level */
} map_memory_t;

QOVARN_BEGIN_C

/* Nothing seen yet: rock inside the border, no rooms, no staircases, no
 * characters. Holds nothing that needs releasing. */
void map_memory_init(map_memory_t *m);

/* Takes in what the player sees of level now (its pc_sight): those cells
 * are copied, the characters on them too, and every other cell keeps what
 * it held, less its character. False when the lists could not be grown;
 * the memory is then as it was, and can be updated again. */
bool map_memory_update(map_memory_t *m, const dungeon_t *level);

/* As map_memory_update, with sight in place of level's pc_sight and
 * nobody standing anywhere: takes in cells the player saw on the way to
 * where it stands (a run's), whose characters are gone by now. */
bool map_memory_glimpse(map_memory_t *m, const dungeon_t *level,
                        const uint8_t sight[MAP_HEIGHT][MAP_WIDTH]);

/* A memory whose seen cells and their hardness were filled by other means
 * (a saved game's), on level: builds the lists from level for the cells
 * seen and takes in the characters level's player sees now, as
 * map_memory_update would, leaving seen and hardness as they are. m holds
 * no lists before. False when they could not be had; m then holds none. */
bool map_memory_restore(map_memory_t *m, const dungeon_t *level);

/* Releases the lists. Before the record is used again, init it. */
void map_memory_free(map_memory_t *m);

QOVARN_END_C

#endif /* MAP_MEMORY_H */
