#ifndef KEYS_H
#define KEYS_H

/*
 * The keyboard: which command each key stands for. Key codes are those of
 * curses (wgetch), so arrow and keypad keys arrive as single codes.
 */

#include "game_rules.h"

/* The key that quits; also what the game records when input runs dry. */
#define QUIT_KEY 'Q'

QOVARN_BEGIN_C

/* The command of key; COMMAND_NONE for a key that means nothing. */
command_t command_for_key(int key);

QOVARN_END_C

#endif /* KEYS_H */
