#ifndef DISPLAY_RESULT_H
#define DISPLAY_RESULT_H

/*
 * The win and lose screens. The curses screen must be up.
 */

#include "util.h"

QOVARN_BEGIN_C

extern const char *win_string[23];
extern const char *lose_string[23];
extern const char *instruction;

/* Clears the screen, shows the win banner and the prompt, waits for a key. */
void display_win(void);

/* Shows the lose banner and the prompt over the screen, waits for a key. */
void display_lose(void);

QOVARN_END_C

#endif /* DISPLAY_RESULT_H */
