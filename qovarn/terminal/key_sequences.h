#ifndef KEY_SEQUENCES_H
#define KEY_SEQUENCES_H

/*
 * The escape sequences that terminals send for their keys, and the
 * reading of one whole, code by code, into the key it stands for (a curses
 * code, ESCAPE_KEY or DROPPED_KEY, see keys).
 */

#include <cstddef>
#include <cstdint>

#include "keys.h"

/* How long the keyboard waits for the next code of an escape sequence, in
 * milliseconds: a terminal sends a key's sequence in one go, so what comes
 * later begins something new, and Escape alone is known once it has
 * passed. */
#define ESCAPE_WAIT_MS 50

/* Codes of an escape sequence kept, ESC included: more than the longest
 * sequence key_sequence knows. */
#define ESCAPE_KEPT 8

/* An escape sequence as it arrives, code by code, ESC first; the caller's
 * storage, its fields this module's. */
typedef struct escape_sequence {
  int codes[ESCAPE_KEPT]; /* the first codes of the sequence */
  uint32_t length;        /* codes taken so far, kept or not */
} escape_sequence_t;

/* What the code just added did to the sequence. */
typedef enum escape_step {
  ESCAPE_GOES_ON,     /* taken; the sequence goes on */
  ESCAPE_COMPLETE,    /* taken; it ends the sequence */
  ESCAPE_ENDS_BEFORE, /* not taken: the sequence ended before it, and it
                       * begins what comes next (a key code curses made, a
                       * control code, another ESC) */
} escape_step_t;

QOVARN_BEGIN_C

/* The i-th (from 0) of the sequences that xterm, tmux and screen, rxvt and
 * the Linux console send for the arrows, Home, End, Page Up, Page Down
 * (plain and shifted) and the keypad (Num Lock on in application mode, and
 * off), ESC first, with
 * the curses code of its key in *key, or 0 for one that is no key, which
 * curses must leave to the game to read whole; null past the last. The
 * game teaches them to curses whatever the terminal type says. */
const char *key_sequence(size_t i, int *key);

/* Begins s with the ESC just read. */
void escape_begin(escape_sequence_t *s);

/* Adds code, the next one read, to s, begun and not yet ended. A sequence
 * is ESC and one printable character, or ESC [ or ESC O, parameters and a
 * final character, or a terminal's answer, ESC ] and text to a BEL (or to
 * the ESC of ESC \), however long: only its first ESCAPE_KEPT codes are
 * kept. */
escape_step_t escape_add(escape_sequence_t *s, int code);

/* The key that s stands for, once it has ended (complete, before a code,
 * or because no code came in time): ESCAPE_KEY when it is ESC alone, the
 * key of one of key_sequence's sequences, DROPPED_KEY for any other. */
int escape_key(const escape_sequence_t *s);

QOVARN_END_C

#endif /* KEY_SEQUENCES_H */
