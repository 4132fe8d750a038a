#ifndef DRAW_DUNGEON_H
#define DRAW_DUNGEON_H

/*
 * The game's curses screen: row 0 is the message line, map cell (x, y) is
 * drawn at screen row y + 1, column x. Rows 22 and 23 are not written here.
 * <curses.h> stays in the source: its macros break headers included after it.
 */

#include "dungeon.h"

#define SCREEN_WIDTH 80
#define SCREEN_HEIGHT 24

QOVARN_BEGIN_C

/* "0123456789abcdef": one symbol per combination of the NPC_ bits. */
extern char monster_chars[17];

void init_screen(void);
void destroy_screen(void);
void display_message(char *message);
char get_map_char(dungeon_t *d, int y, int x);
void draw_dungeon(dungeon_t *d);
void draw_position(dungeon_t *d, int x, int y);
void refresh_screen(void);

QOVARN_END_C

#endif /* DRAW_DUNGEON_H */
