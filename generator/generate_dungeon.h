#ifndef GENERATE_DUNGEON_H
#define GENERATE_DUNGEON_H

/*
 * The text printout of the generator program.
 */

#include "dungeon.h"

QOVARN_BEGIN_C

/* Prints the level to stdout: 21 lines of 80 characters. */
void draw_map(dungeon_t *d);

/* The character that shows cell (x, y); the row comes first. */
char get_map_char(dungeon_t *d, int32_t y, int32_t x);

QOVARN_END_C

#endif /* GENERATE_DUNGEON_H */
