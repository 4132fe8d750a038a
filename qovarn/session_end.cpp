/*
 * Saving and ending. A saved game holds how the game began, every key
 * the rules took and the state the game stands in, laid out by the play
 * layer; a stop that cut a key's command short saves the state before
 * that key.
 */
#include "session_end.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "shown_text.h"
#include "terminal.h"
#include "terminal_play.h"
#include "words.h"

/* The game's state as it is now, for its saved game to hold. */
static bool keep_state(session_t *s)
{
  char *text = nullptr;
  size_t size = 0;
  if (!play_lay_out_state(&s->play, &text, &size))
    return false;
  saved_game_set_state(&s->save, text, size);
  return true;
}

/* True when the file at s->save_path is the saved game this game resumed. */
static bool owns_saved_game(const session_t *s)
{
  saved_game_file_t now;
  return s->began == BEGAN_RESUMED && saved_game_file_at(s->save_path, &now) &&
         now.device == s->own.device && now.inode == s->own.inode;
}

/* Saves the game where no file has a name yet, beside the saved game
 * (its name and ".1", ".2", ...): for a stop while another game is saved,
 * since this game cannot go on to wait for it. */
static bool save_beside(session_t *s, char *why, size_t size)
{
  for (int n = 1; n <= SAVED_GAME_BESIDE_MAX; n++) {
    if (static_cast<size_t>(snprintf(s->saved_in, sizeof s->saved_in, "%s.%d", s->save_path, n)) >=
        sizeof s->saved_in)
      break;
    if (saved_game_write_new(s->saved_in, &s->save, why, size))
      return true;
    if (errno != EEXIST)
      return false;
  }
  snprintf(why, size, "another game is saved there, and every name beside it is taken");
  return false;
}

/* Writes the saved game. The game resumed replaces its own saved game;
 * any other takes the name only while no saved game has it, so one game
 * never replaces another's. False with errno EEXIST when another game's
 * saved game is in the way, and this is no stop. */
static bool write_saved_game(session_t *s, bool stop, char *why, size_t size)
{
  snprintf(s->saved_in, sizeof s->saved_in, "%s", s->save_path);
  if (s->play.keys_lost) {
    snprintf(why, size, "it holds more keys than a saved game can");
    errno = 0;
    return false;
  }
  play_t *p = &s->play;
  if (p->game.cut && p->before) {
    /* The game as it was before the key whose command the stop cut. */
    s->save.game.key_count = p->keys_before;
    saved_game_set_state(&s->save, p->before, p->before_size);
    p->before = nullptr;
  } else if (p->game.cut || !keep_state(s)) {
    snprintf(why, size, "out of memory");
    errno = ENOMEM;
    return false;
  }
  if (owns_saved_game(s))
    return saved_game_write(s->save_path, &s->save, why, size);
  if (saved_game_write_new(s->save_path, &s->save, why, size))
    return true;
  return errno == EEXIST && stop && save_beside(s, why, size);
}

/* Saves the game; true when play is to stop, saved or not: a stop (a
 * signal, or input gone) ends it whatever happens, and the reason for a
 * save that failed goes into s->failed. A save that fails on S puts its
 * reason on the message line, and the game goes on. */
bool session_save(session_t *s, bool stop)
{
  if (stop)
    terminal_saving();
  char why[ERROR_SIZE] = "";
  s->save_written = write_saved_game(s, stop, why, sizeof why);
  if (s->save_written || stop) {
    s->ended = stop ? ENDED_STOPPED : ENDED_SAVED;
    if (!s->save_written) {
      char line[ERROR_SIZE];
      snprintf(line, sizeof line, "Cannot save the game in %s: %s", shown_text(s->save_path), why);
      session_failure_add(s->failed, line);
    }
    return true;
  }
  char line[MESSAGE_SIZE];
  if (errno == EEXIST)
    snprintf(line, sizeof line, "Cannot save the game: another game is saved already. Q quits.");
  else
    snprintf(line, sizeof line, "Cannot save the game: %s.", why);
  play_say(&s->play, line);
  terminal_play_draw(&s->play);
  return false;
}

/* The score of the game that just ended, into s->table, and then, once
 * the score is kept, the saved game it resumed removed: it is over. A
 * saved game that another game wrote stays, and so does its own when the
 * score could not be kept, to be ended again. */
void session_end_game(session_t *s)
{
  const game_t *g = &s->play.game;
  score_t score = {.date = {},
                   .seed = g->seed,
                   .outcome = score_outcome_of(g->state),
                   .kills = g->kills,
                   .turns = g->player_turns,
                   .depth = g->depth,
                   .known = true,
                   .monsters = g->monsters_wanted,
                   .placed = g->monster_count,
                   .reveal = s->play.view.reveal};
  score_set_date(&score, time(nullptr));
  s->ended = ENDED_OVER;
  char why[ERROR_SIZE] = "";
  s->scored = scores_add(s->scores, &score, &s->table, why, sizeof why);
  const bool ranked = s->scored && s->table.has_own;
  play_set_score(&s->play, score_points(&score), ranked, ranked ? s->table.own_rank : 0,
                 s->table.games);
  const bool resumed = s->began == BEGAN_RESUMED;
  if (!s->scored) {
    const size_t used = strlen(why);
    if (resumed)
      snprintf(why + used, sizeof why - used, "; the saved game stays, to be ended again");
    session_failure_add(s->failed, why);
  } else if (resumed && !saved_game_remove(s->save_path, &s->own, why, sizeof why)) {
    session_failure_add(s->failed, why);
  }
}

/* Once the game is saved for good: after a signal, the program ends
 * within END_WITHIN_S however the terminal takes being given back. True,
 * for play to stop. */
bool session_end_soon(const session_t *s)
{
  if (s->ended == ENDED_STOPPED && terminal_stopping_signal() != 0)
    terminal_end_within(END_WITHIN_S);
  return true;
}

/* What the terminal, given back, is told as the session ends: the saved
 * game's place, unless the terminal is gone (a hangup, or input gone), or
 * the table with this game's score, unless a signal ends the program as
 * it would have. */
void session_report_end(session_t *s)
{
  const int signal = terminal_stopping_signal();
  const bool gone = signal == SIGHUP || (s->ended == ENDED_STOPPED && signal == 0);
  if (s->save_written && !gone && strcmp(s->saved_in, s->save_path) == 0) {
    printf("The game is saved in %s: run qovarn to go on with it.\n", shown_text(s->save_path));
  } else if (s->save_written && !gone) {
    printf("The game is saved in %s, ", shown_text(s->saved_in));
    printf("since another game is saved in %s: once that one is over, ", shown_text(s->save_path));
    printf("rename this one to %s and run qovarn to go on with it.\n", shown_text(s->save_path));
  }
  if (s->scored && signal == 0) {
    char summary[SUMMARY_SIZE];
    words_summary(&s->play.game, summary, sizeof summary);
    /* On a terminal, broken between words at its width, where the
     * terminal would break it anywhere. */
    int width = 0;
    int height = 0;
    char wrapped[2 * SUMMARY_SIZE];
    const bool on_terminal = terminal_size(&width, &height);
    if (on_terminal)
      words_wrap(summary, width, wrapped, sizeof wrapped);
    puts(on_terminal ? wrapped : summary);
    scores_warn(stderr, s->scores, &s->table);
    scores_print(stdout, &s->table);
  }
}
