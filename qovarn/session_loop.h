#ifndef SESSION_LOOP_H
#define SESSION_LOOP_H

/*
 * The play loop of a session: curses brought up, the game played through
 * the play layer on the terminal until it is over, saved or stopped, and
 * the terminal given back.
 */

#include "options.h"
#include "session_record.h"

QOVARN_BEGIN_C

/* Brings curses up, plays, and gives the terminal back; false, with error
 * set, when the screen could not be set up or memory ran out. */
bool session_play_on_screen(session_t *s, const options_t *o, char *error, size_t size);

QOVARN_END_C

#endif /* SESSION_LOOP_H */
