#ifndef KEYS_H
#define KEYS_H

/*
 * The keyboard: which command each key stands for. Key codes are those of
 * curses (wgetch), so arrow and keypad keys arrive as single codes.
 */

#include <cstddef>
#include <cstdint>

#include "game_rules.h"

/* The key that quits; also what a replay takes when input runs dry. */
#define QUIT_KEY 'Q'

/* Keys that work the screen and take no game time. The game program takes
 * them before the rules and never records them; to the rules they mean
 * nothing, so a recording that holds one (made before they did anything)
 * plays as it always did. */
#define HELP_KEY '?'
#define HISTORY_KEY ('P' & 0x1f) /* Ctrl-P */
#define CONFIRM_KEY 'y'          /* the answer to "Really quit?" that quits */
#define LOOK_KEY 'x'             /* describes the monsters in sight; so does LOOK_KEY_TOO */
#define LOOK_KEY_TOO ';'

/* The key that saves the game and quits. The game takes it, not the
 * rules: it is neither recorded nor replayed. */
#define SAVE_KEY 'S'

/* ESC, which begins the sequences that the terminal sends for its other
 * keys; alone, the Escape key, which means nothing to the rules. */
#define ESCAPE_KEY 27

/* What the keyboard gives for an escape sequence that stands for no key
 * (neither curses nor key_sequence knows it): it is read whole and
 * dropped, means nothing to the rules and is never recorded. No curses
 * key code has this value. */
#define DROPPED_KEY (-3)

/* How long the keyboard waits for the next code of an escape sequence, in
 * milliseconds: a terminal sends a key's sequence in one go, so what comes
 * later begins something new, and Escape alone is known once it has
 * passed. */
#define ESCAPE_WAIT_MS 50

/* Codes of an escape sequence kept, ESC included: more than the longest
 * sequence key_sequence knows. */
#define ESCAPE_KEPT 8

/* An escape sequence as it arrives, code by code, ESC first; the caller's
 * storage, its fields the key map's. */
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

/* The command of key; COMMAND_NONE for a key that means nothing. */
command_t command_for_key(int key);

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

#endif /* KEYS_H */
