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

/* The most failures one run tells: a refusal, or as a game ends its save,
 * its score, the removal of its saved game, its recording, and standard
 * output. */
#define SESSION_FAILURES_MAX 6

/* What went wrong in a run, in the order it happened: each is told as one
 * "Error: " line. The caller provides the record, empty to begin with. */
typedef struct session_failures {
  char text[SESSION_FAILURES_MAX][ERROR_SIZE]; /* one line each, no "Error: " */
  int count;
} session_failures_t;

QOVARN_BEGIN_C

/* Keeps message; past SESSION_FAILURES_MAX the last one kept gives way. */
void session_failure_add(session_failures_t *f, const char *message);

/* Plays the game o asks for on the terminal: the saved game when one
 * waits, a replay of o->replay_path, or else a new game. Nothing goes into
 * failed once the game was played (won, lost or quit, its score kept),
 * saved or replayed, and everything it kept is written; otherwise one line
 * for the first refusal before the screen is touched, or one for each of
 * the score, the recording, the saved game and its removal that failed.
 * After a signal that ends play it returns all the same, with the terminal
 * given back; the caller then ends as that signal would have
 * (terminal_stopping_signal). */
void session_play(const options_t *o, session_failures_t *failed);

QOVARN_END_C

#endif /* SESSION_H */
