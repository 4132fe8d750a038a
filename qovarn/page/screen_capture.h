#ifndef SCREEN_CAPTURE_H
#define SCREEN_CAPTURE_H

/*
 * The game's screen read back as cells: what a terminal shows, character
 * and look, 80 x 24. A curses screen that writes to no terminal takes the
 * game's drawing as a terminal's would; after each refresh its cells are
 * copied out into a frame.
 */

#include "draw_dungeon.h"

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
  int16_t fg;    /* curses colour number 0 to 255, or CELL_DEFAULT_COLOUR */
  int16_t bg;
} screen_cell_t;

/* One screen, rows top to bottom: row 0 is the message line. */
typedef struct frame {
  screen_cell_t cells[SCREEN_HEIGHT][SCREEN_WIDTH];
} frame_t;

QOVARN_BEGIN_C

/* Brings up a curses screen of SCREEN_WIDTH x SCREEN_HEIGHT that writes to
 * /dev/null and reads no keys (a key wait returns at once), set up as
 * init_screen sets up the terminal, with colours as the terminal type
 * term_type has them. It becomes the screen that the drawing modules draw
 * on. False, with nothing held, when /dev/null cannot be opened or the type
 * is not known. */
bool capture_screen_open(const char *term_type);

/* Copies what the screen shows now (what the last refresh sent) into f. */
void capture_screen_read(frame_t *f);

/* Ends the screen that capture_screen_open brought up and frees it. */
void capture_screen_close(void);

/* Whether two cells look the same. */
bool cell_equal(const screen_cell_t *a, const screen_cell_t *b);

QOVARN_END_C

#endif /* SCREEN_CAPTURE_H */
