#ifndef SESSION_END_H
#define SESSION_END_H

/*
 * Saving and ending a session's game: the saved game written (the game
 * resumed replaces its own, any other takes the name only while no saved
 * game has it, or a name beside it on a stop), the score of a game over
 * kept before the saved game it resumed is removed, and what the terminal
 * is told once it is given back.
 */

#include "session_record.h"

QOVARN_BEGIN_C

/* Saves the game; true when play is to stop, saved or not: a stop (a
 * signal, or input gone) ends it whatever happens, and the reason for a
 * save that failed goes into s->failed. A save that fails on S puts its
 * reason on the message line, and the game goes on. */
bool session_save(session_t *s, bool stop);

/* The score of the game that just ended, into s->table, and then, once
 * the score is kept, the saved game it resumed removed: it is over. A
 * saved game that another game wrote stays, and so does its own when the
 * score could not be kept, to be ended again. */
void session_end_game(session_t *s);

/* Once the game is saved for good: after a signal, the program ends
 * within END_WITHIN_S however the terminal takes being given back. True,
 * for play to stop. */
bool session_end_soon(const session_t *s);

/* What the terminal, given back, is told as the session ends: the saved
 * game's place, unless the terminal is gone (a hangup, or input gone), or
 * the table with this game's score, unless a signal ends the program as
 * it would have. */
void session_report_end(session_t *s);

QOVARN_END_C

#endif /* SESSION_END_H */
