#ifndef PLAY_SCREEN_H
#define PLAY_SCREEN_H

/*
 * A screen of the game as cells: 24 rows of 80, each a character and its
 * look (attributes and colours), row 0 the message line, map cell (x, y)
 * at row y + 1, column x, and the status line on the last row. The play
 * layer composes every screen this way for any front end; it also says,
 * as a list of drawing steps, how the screen came to be, so that a front
 * end that draws through the game's screen modules (the terminal) draws
 * exactly these cells, in the same order.
 */

#include <cstddef>
#include <cstdint>

#include "dungeon.h"

#define PLAY_ROWS 24
#define PLAY_COLUMNS 80

/* What a cell looks like besides its character. */
#define CELL_BOLD 0x01
#define CELL_DIM 0x02
#define CELL_REVERSE 0x04 /* standout too: terminals show it reversed */
#define CELL_UNDERLINE 0x08
#define CELL_BLINK 0x10
#define CELL_ITALIC 0x20

/* The terminal's own foreground or background, not one of its colours. */
#define CELL_DEFAULT_COLOUR (-1)

typedef struct screen_cell {
  char ch;       /* printable ASCII, a blank where nothing is drawn */
  uint8_t attrs; /* CELL_ bits */
  int16_t fg;    /* terminal colour number 0 to 255, or CELL_DEFAULT_COLOUR */
  int16_t bg;
} screen_cell_t;

/* One screen, rows top to bottom. */
typedef struct play_screen {
  screen_cell_t cells[PLAY_ROWS][PLAY_COLUMNS];
} play_screen_t;

/* The colour pairs a screen's looks are made of: pair 0 is the terminal's
 * own colours, the others as the palette sets them (see play_pairs). A
 * monster's pair is PLAY_PAIR_MONSTER plus its kind's smart, telepathic
 * and tunnelling bits. */
enum play_pair {
  PLAY_PAIR_NONE = 0,
  PLAY_PAIR_PLAYER = 1,
  PLAY_PAIR_STAIRS,
  PLAY_PAIR_MONSTER,
  PLAY_PAIR_MEMORY = PLAY_PAIR_MONSTER + 8,
  PLAY_PAIRS,
};

/* The colours of each pair; a pair whose fg is CELL_DEFAULT_COLOUR and
 * whose set is false is not used. */
typedef struct play_pair_colours {
  bool set;
  int16_t fg;
  int16_t bg;
} play_pair_colours_t;

/* One step of drawing, in the order a screen is drawn. */
typedef enum draw_kind {
  DRAW_CLEAR,     /* every cell blank and plain */
  DRAW_LEVEL,     /* the whole shown level, plain, on rows 1 to 21 (draw_dungeon) */
  DRAW_CELL,      /* map cell (column, row - 1) of the shown level, plain (draw_position) */
  DRAW_LOOK,      /* attrs and pair laid over the one cell at (row, column) */
  DRAW_MESSAGE,   /* the message line replaced by text (display_message) */
  DRAW_CLEAR_ROW, /* row blanked from column 0 */
  DRAW_TEXT,      /* text from (row, column) in attrs and pair, cut at the screen's edge */
  DRAW_WIN,       /* the win screen (display_win): its wait for a key is the end screen's */
  DRAW_LOSE,      /* the lose screen over the screen (display_lose), likewise */
  DRAW_REFRESH,   /* what is drawn so far is shown (refresh_screen) */
} draw_kind_t;

typedef struct draw_step {
  draw_kind_t kind;
  uint8_t row;
  uint8_t column;
  uint8_t attrs; /* CELL_ bits */
  uint8_t pair;  /* play_pair */
  uint16_t text; /* DRAW_MESSAGE, DRAW_TEXT: its offset in the list's text */
} draw_step_t;

/* Room for the steps of a few screens: a level drawn cell by cell, each
 * with its look, and the texts of a screen. */
#define DRAW_STEPS_MAX 4096
#define DRAW_TEXT_MAX 8192

/* The steps drawn since a front end last took them. */
typedef struct draw_list {
  draw_step_t steps[DRAW_STEPS_MAX];
  uint32_t count;
  char text[DRAW_TEXT_MAX]; /* the steps' texts, each ended by a zero */
  uint32_t text_used;
} draw_list_t;

QOVARN_BEGIN_C

/* Whether two cells look the same. */
bool cell_equal(const screen_cell_t *a, const screen_cell_t *b);

/* The character that shows map cell (x, y) of d: as the screen module's
 * get_map_char finds it. */
char play_map_char(const dungeon_t *d, int y, int x);

QOVARN_END_C

#endif /* PLAY_SCREEN_H */
