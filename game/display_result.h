#ifndef DISPLAY_RESULT_H
#define DISPLAY_RESULT_H

/*
 * The win and lose screens. The curses screen must be up.
 */

#include "util.h"

QOVARN_BEGIN_C

/* The banners, one string per screen row 0 to 22, each exactly 80 blanks
 * and asterisks: "you win" and "you lose" in large lower-case letters. */
extern const char *win_string[23];
extern const char *lose_string[23];

/* The prompt, centred on screen row 23: "Press any key to exit." */
extern const char *instruction;

/* Clears the screen, shows the win banner and the prompt, and returns once
 * one key (any key, arrow and function keys too) has been read. */
void display_win(void);

/* Writes the lose banner and the prompt over the screen without clearing
 * it, so row 23 keeps its text left and right of the prompt, and returns
 * once one key has been read. */
void display_lose(void);

QOVARN_END_C

#endif /* DISPLAY_RESULT_H */
