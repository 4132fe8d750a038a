#ifndef PALETTE_H
#define PALETTE_H

/*
 * How the game's cells look on a given terminal: which colour and which
 * attributes the player, the staircases, each kind of monster and the
 * cells out of sight take, chosen for the terminal's background (light or
 * dark) and for how many colours it has. Colours are the terminal's
 * numbers (0 to 255, -1 its own foreground); no curses here.
 */

#include <cstddef>
#include <cstdint>

#include "util.h"

/* What the terminal's background is known to be. */
typedef enum background {
  BACKGROUND_UNKNOWN, /* nothing said: drawn to show on light and dark alike */
  BACKGROUND_DARK,
  BACKGROUND_LIGHT,
} background_t;

/* Attributes of a look, as bits. */
#define LOOK_BOLD 0x01
#define LOOK_DIM 0x02
#define LOOK_REVERSE 0x04
#define LOOK_UNDERLINE 0x08

/* The terminal's own foreground, as a look's colour. */
#define LOOK_DEFAULT (-1)
/* As a memory look's colour: the cell keeps the colour it has in sight. */
#define LOOK_OWN (-2)

typedef struct cell_look {
  int16_t colour; /* 0 to 255, LOOK_DEFAULT, or (memory only) LOOK_OWN */
  uint8_t attrs;  /* LOOK_ bits */
} cell_look_t;

typedef struct palette {
  bool colour;             /* colours are used; else attributes alone */
  cell_look_t player;      /* the player's cell */
  cell_look_t stairs;      /* a staircase in sight */
  cell_look_t monsters[8]; /* by the smart, telepathic and tunnelling bits of a kind */
  cell_look_t sight;       /* any other cell in sight */
  cell_look_t memory;      /* every cell out of sight: attrs replace the cell's own */
  uint8_t unseen_monster;  /* attrs added to a monster's own look out of sight (the whole
                              level revealed), which keeps its colour */
  const char *memory_word; /* how the help screen calls what memory looks like */
} palette_t;

QOVARN_BEGIN_C

/* The looks for a terminal with colours colours (0 or less: none, or not
 * to be used) whose background is bg, and has_dim when it can draw dim
 * text. Every colour has a contrast of at least 3:1 against the
 * background (against white and black both when the background is not
 * known), taking the standard colours of the common terminal emulator as
 * the reference, where bold shows colours 0 to 7 as their bright twins 8
 * to 15. */
palette_t palette_for(background_t bg, int colours, bool has_dim);

/* What COLORFGBG says of the background: its last field, after a ';', is
 * the background's colour number, 0 to 15; anything else (unset, empty,
 * "default", another number) says nothing. */
background_t background_from_colorfgbg(const char *value);

/* What a terminal's answer to the background colour query says:
 * "ESC ] 11 ; rgb:R/G/B" with 1 to 4 hexadecimal digits a component, ended
 * by BEL or ESC \; the first length bytes of answer are read. Anything
 * else says nothing. */
background_t background_from_answer(const char *answer, size_t length);

QOVARN_END_C

#endif /* PALETTE_H */
