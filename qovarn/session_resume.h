#ifndef SESSION_RESUME_H
#define SESSION_RESUME_H

/*
 * Resuming and checking a saved game: found and read under its lock,
 * taken up from its state at once, or its keys played through without a
 * screen and, to check it, compared with that state.
 */

#include "options.h"
#include "session_record.h"

QOVARN_BEGIN_C

/* Reads the saved game, if there is one, for it to be resumed: a damaged
 * one, one being played elsewhere, or one that o would start another game
 * beside, is refused and left where it is. A game played needs a HOME to
 * keep its files in; a replay needs none, and so no saved game. */
bool session_find_saved_game(const options_t *o, session_t *s, char *error, size_t size);

/* Takes up the saved game: from its state at once, unless there is none
 * (a saved game of version 1) or check asks for its keys to be played
 * through first and to lead to that state. */
bool session_resume(session_t *s, bool reveal, bool check, char *error, size_t size);

QOVARN_END_C

#endif /* SESSION_RESUME_H */
