/*
 * A game's life on the terminal. It checks the terminal and any recording
 * before curses starts (so that a refusal leaves the terminal as it was),
 * seeds the game once, builds the first level, and then shows the game and
 * feeds it keys, from the keyboard or from a recording, until it is won,
 * lost, quit or saved. The rules live in game_rules, what a key does and
 * what the screen shows in the play layer; the session owns how the game
 * began, how it ended, and what it keeps (the recording, the saved game,
 * the score), each job a module of its own: starting and recording
 * (session_start), resuming and checking (session_resume), the play loop
 * (session_loop), saving and ending (session_end). Here they run in turn:
 * the checks before curses, the game on the screen, what the terminal is
 * told once it is back, and everything released.
 *
 * Every key of a recorded game is in the file as soon as it is typed. A
 * replay of an interrupted recording plays its keys and stops there, saying
 * so. SIGHUP, SIGINT, SIGQUIT and SIGTERM give the terminal back; during a
 * game that can be saved (played, not replayed, and not yet over) they
 * first save it as S does: the game only marks the signal, and its wait
 * for a key sees the mark, as does a long command, which stops before its
 * next monster's turn (game_stop_flag): the game is then saved as it
 * stood before that key. The save comes before anything more is drawn.
 *
 * A game played keeps its files under HOME: the saved game, its lock and
 * the scores. It touches only the saved game it resumed (held under the
 * lock while it plays) or wrote; at its end the score is kept before that
 * saved game is removed, so a kill between the two loses neither.
 */
#include "session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "draw_dungeon.h"
#include "home_file.h"
#include "session_end.h"
#include "session_loop.h"
#include "session_record.h"
#include "session_resume.h"
#include "session_start.h"
#include "terminal.h"

void session_failure_add(session_failures_t *f, const char *message)
{
  const int at = f->count < SESSION_FAILURES_MAX ? f->count++ : SESSION_FAILURES_MAX - 1;
  snprintf(f->text[at], sizeof f->text[at], "%s", message);
}

/* Everything the game needs before curses starts, each check in the order
 * its refusal is to be told; false, with error set, at the first refusal. */
static bool prepare(const options_t *o, session_t *s, char *error, size_t size)
{
  if (!session_find_saved_game(o, s, error, size))
    return false;
  if (o->replay_path) {
    s->began = BEGAN_REPLAY;
    s->replay_path = o->replay_path;
    /* Its level is checked now, before the screen; its keys as they play. */
    if (!recording_read(o->replay_path, &s->replay, error, size) ||
        !session_start_replay(s, o->reveal, error, size))
      return false;
  }
  /* A game keeps its score, so a scores file it could not keep it in
   * stops it now; a replay shows one already played. */
  if (s->began != BEGAN_REPLAY && (!scores_path(s->scores, sizeof s->scores, error, size) ||
                                   !scores_check(s->scores, error, size)))
    return false;
  if (s->began == BEGAN_RESUMED &&
      !session_resume(s, o->reveal, o->action == ACTION_CHECK, error, size))
    return false;
  if (!terminal_is_usable(SCREEN_WIDTH, SCREEN_HEIGHT, error, size))
    return false;
  if (s->began != BEGAN_REPLAY && !home_file_dir_ready(true, error, size))
    return false;
  switch (s->began) {
  case BEGAN_NEW:
    return session_start_new_game(s, o, error, size);
  case BEGAN_REPLAY:
  case BEGAN_RESUMED:
    break;
  }
  return true;
}

/* Releases what s holds, the lock last: the score is kept and the saved
 * game removed by then. A recording of a game that goes on, or never
 * began, keeps the keys so far, without "end"; one of a game over is
 * finished. A recording that failed, then or on the way, is told. */
static void release(session_t *s)
{
  play_free(&s->play);
  recording_free(&s->replay);
  saved_game_free(&s->save);
  bool recorded = true;
  if (s->record &&
      (s->ended == ENDED_NOT_PLAYED || s->ended == ENDED_SAVED || s->ended == ENDED_STOPPED)) {
    recording_close(s->record);
    recorded = s->record->error == 0;
  } else if (s->record) {
    recorded = recording_finish(s->record);
  }
  if (!recorded) {
    char line[ERROR_SIZE];
    snprintf(line, sizeof line, "Cannot write recording %s: %s; it holds the first %u keys",
             s->shown_record_path, strerror(s->record->error), s->record->keys);
    session_failure_add(s->failed, line);
  }
  play_lock_release(&s->lock);
}

void session_play(const options_t *o, session_failures_t *failed)
{
  session_t s = {};
  s.lock = {.fd = -1};
  s.failed = failed;
  char error[ERROR_SIZE];
  if (prepare(o, &s, error, sizeof error) && session_play_on_screen(&s, o, error, sizeof error))
    session_report_end(&s);
  else
    session_failure_add(failed, error);
  release(&s);
}
