#ifndef KEYS_H
#define KEYS_H

/*
 * The keyboard: which command each key stands for. Key codes are those of
 * curses (wgetch), so arrow and keypad keys arrive as single codes; the
 * terminal reads its escape sequences into them (see key_sequences).
 */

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
 * (neither curses nor the terminal knows it): it is read whole and
 * dropped, means nothing to the rules and is never recorded. No curses
 * key code has this value. */
#define DROPPED_KEY (-3)

QOVARN_BEGIN_C

/* The command of key; COMMAND_NONE for a key that means nothing. */
command_t command_for_key(int key);

QOVARN_END_C

#endif /* KEYS_H */
