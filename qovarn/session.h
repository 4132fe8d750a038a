#ifndef SESSION_H
#define SESSION_H

/*
 * A game's life on the terminal, from the checks before curses starts to
 * the terminal given back: a new game, the saved game resumed, or a replay.
 * It owns everything the game holds meanwhile (the rules' record, the
 * view, the message log, the recording, the saved game, the scores) and
 * releases it all before it returns.
 */

#include <cstddef>

#include "options.h"
#include "report.h"

/* Room for a message that names a path, escaped. */
static constexpr size_t ERROR_SIZE = ESCAPED_PATH_SIZE + 256;

QOVARN_BEGIN_C

/* Plays the game o asks for on the terminal: the saved game when one
 * waits, a replay of o->replay_path, or else a new game. True once the game
 * was played (won, lost or quit, its score kept), saved or replayed, and
 * everything it kept is written. False, with one line in error (no
 * "Error: ", no newline), at the first refusal before the screen is touched,
 * or when the score, the recording or the saved game could not be written.
 * After a signal that ends play it returns all the same, with the terminal
 * given back; the caller then ends as that signal would have
 * (terminal_stopping_signal). */
bool session_play(const options_t *o, char *error, size_t size);

QOVARN_END_C

#endif /* SESSION_H */
