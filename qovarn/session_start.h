#ifndef SESSION_START_H
#define SESSION_START_H

/*
 * Starting a session's game: a new one (seeded from the clock unless the
 * command line gives the seed), the recording it is written to, and the
 * game of a replay on the level it was recorded on.
 */

#include "options.h"
#include "session_record.h"

QOVARN_BEGIN_C

/* Starts the game of setup, on level when it is not null (whose lists the
 * game takes), with the view and the message log that follow it. */
bool session_begin_game(session_t *s, const game_setup_t *setup, dungeon_t *level, char *error,
                        size_t size);

/* Starts the replay's game, as its recording says, on the level it was
 * recorded on. */
bool session_start_replay(session_t *s, bool reveal, char *error, size_t size);

/* Starts the new game that o asks for, which keeps how it began for a
 * save: seeded from the clock unless o gives the seed. */
bool session_start_new_game(session_t *s, const options_t *o, char *error, size_t size);

QOVARN_END_C

#endif /* SESSION_START_H */
