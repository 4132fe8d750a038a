/*
 * The play loop. The terminal front end hands the play layer the keys
 * and draws its screens; the loop does what only the session can: save
 * the game on S or a stop, and keep the score of a game over before a
 * signal may end the program.
 */
#include "session_loop.h"

#include <csetjmp>
#include <cstdlib>

#include "draw_dungeon.h"
#include "keyboard.h"
#include "progress.h"
#include "screen_place.h"
#include "session_end.h"
#include "terminal.h"
#include "terminal_play.h"
#include "words.h"

#include <curses.h> /* last: its macros break headers included after it */

/* How long the terminal may take to answer the question of its
 * background: far longer than any answers, even over a slow link. */
static constexpr int BACKGROUND_QUERY_MS = 1000;

/* Plays the game until it ends or is saved; false when memory ran out.
 * Every key the rules take goes to the recording, when there is one, as it
 * is taken, and a game played (not replayed) keeps them for a save. S and
 * a stop save the game. A replay's keys are checked as they play: keys
 * left once its game is over, or none left while a finished recording's
 * game goes on, stop it with the reason. */
static bool play_game(session_t *s)
{
  play_t *p = &s->play;
  if (s->began == BEGAN_REPLAY)
    play_replay(p, &s->replay, s->replay_path);
  else
    play_keep_keys(p, s->record, s->shown_record_path, &s->save);
  if (s->began != BEGAN_REPLAY && s->save.game.key_count >= RECORDING_KEYS_MAX)
    play_note(p, WORDS_KEYS_AT_LIMIT);
  if (!terminal_play_start(p))
    return false;
  for (bool stop = false;;) {
    switch (terminal_play_run(p, &stop)) {
    case TERMINAL_PLAY_SAVE:
      if (session_save(s, stop))
        return session_end_soon(s);
      break;
    case TERMINAL_PLAY_OVER:
      /* Its score is kept and its save removed before a signal may end
       * the program; one that came meanwhile ends it now, with no end
       * screen. */
      session_end_game(s);
      terminal_end_on_signals();
      if (terminal_stopping_signal() != 0)
        return true;
      break;
    case TERMINAL_PLAY_DONE:
      if (s->began == BEGAN_REPLAY)
        s->ended = ENDED_REPLAYED;
      if (p->failure[0] != '\0')
        session_failure_add(s->failed, p->failure);
      return true;
    case TERMINAL_PLAY_NO_MEMORY:
      return false;
    }
  }
}

/* The terminal's background: what o says (--light or --dark), else what
 * the terminal answers when asked, else what COLORFGBG says; unknown when
 * none says. The answer comes before COLORFGBG, which a terminal may have
 * inherited from another (a shell started in one and carried to another). */
static background_t terminal_background(const options_t *o)
{
  if (o->background != BACKGROUND_DETECTED)
    return o->background == BACKGROUND_GIVEN_LIGHT ? BACKGROUND_LIGHT : BACKGROUND_DARK;
  char answer[64];
  const size_t length = terminal_ask_background(answer, sizeof answer, BACKGROUND_QUERY_MS);
  const background_t answered = background_from_answer(answer, length);
  if (answered != BACKGROUND_UNKNOWN)
    return answered;
  return background_from_colorfgbg(getenv("COLORFGBG"));
}

/* Gives curses the keys typed while the terminal was asked its
 * background, so that they are read first, in the order typed. */
static void keep_typed_ahead(void)
{
  size_t length = 0;
  const char *typed = terminal_typed_ahead(&length);
  while (length > 0)
    ungetch(static_cast<unsigned char>(typed[--length]));
}

/* A game held up on its way to a signal's save (see terminal_unstick_to),
 * out of curses, which is left as it stood: saved, as it stood before
 * the key under way if there was one, and the terminal's modes put back. */
static bool save_when_stuck(session_t *s)
{
  s->play.game.cut = s->play.game.cut || s->play.taking;
  session_save(s, true);
  terminal_end_within(END_WITHIN_S);
  terminal_give_back_now();
  return true;
}

/* Brings curses up, plays, and gives the terminal back; false, with error
 * set, when the screen could not be set up or memory ran out. */
bool session_play_on_screen(session_t *s, const options_t *o, char *error, size_t size)
{
  /* curses takes the terminal's size as it is now (terminal_is_usable saw
   * that it is large enough), over any stale LINES and COLUMNS a shell
   * exported; the game's screen goes at its centre. */
  if (!screen_place_prepare()) {
    snprintf(error, size, "out of memory");
    return false;
  }
  if (!terminal_guard(SCREEN_HEIGHT - 1)) {
    snprintf(error, size, "cannot read the terminal's settings");
    return false;
  }
  if (s->began != BEGAN_REPLAY)
    terminal_defer_signals(game_stop_flag());
  const background_t background = terminal_background(o);
  init_screen();
  sigjmp_buf stuck;
  if (s->began != BEGAN_REPLAY && sigsetjmp(stuck, 1) != 0)
    return save_when_stuck(s);
  if (s->began != BEGAN_REPLAY)
    terminal_unstick_to(&stuck);
  bool played = screen_place_start();
  if (played) {
    keyboard_start();
    keep_typed_ahead();
    terminal_count_resizes();
    /* Draw every refresh whole even while keys wait: each turn is shown,
     * and the end screen is never held back by input about to be dropped. */
    typeahead(-1);
    terminal_play_looks(&s->play, colour_allowed(), background);
    played = play_game(s);
    screen_place_end();
  }
  terminal_unstick_to(nullptr);
  destroy_screen();
  terminal_unguard();
  if (!played) {
    s->ended = ENDED_NOT_PLAYED;
    snprintf(error, size, "out of memory");
  }
  return played;
}
