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

/* MONSTER_SYMBOLS: one symbol per combination of the NPC_ bits. */
extern char monster_chars[17];

/* Brings curses up: keys one at a time, unechoed, arrow and function keys
 * as single key codes, the cursor hidden, the screen blank. Call it once,
 * before any other drawing, end screens included. */
void init_screen(void);

/* Ends curses mode and gives the terminal back. Call it last. */
void destroy_screen(void);

/* Blanks row 0 and writes message there, all of it: a text longer than a
 * row runs on into the rows below. */
void display_message(char *message);

/* The character that shows map cell (x, y), row first: the border, else
 * the character standing there, else '<', '>', '.' for a room cell, '#'
 * for open floor outside the rooms and ' ' for rock. The cell must be on
 * the map. Needs no screen. */
char get_map_char(dungeon_t *d, int y, int x);

/* Writes the whole level to screen rows 1 to 21; rows 0, 22 and 23 are
 * left alone. */
void draw_dungeon(dungeon_t *d);

/* Writes map cell (x, y), column first, at screen row y + 1, column x. A
 * cell off the map, or one the screen cannot show, is skipped. */
void draw_position(dungeon_t *d, int x, int y);

/* Sends every change since the last refresh to the terminal. */
void refresh_screen(void);

QOVARN_END_C

#endif /* DRAW_DUNGEON_H */
