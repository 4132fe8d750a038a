/*
 * A game's life on the terminal. It checks the terminal and any recording
 * before curses starts (so that a refusal leaves the terminal as it was),
 * seeds the game once, builds the first level, and then shows the game and
 * feeds it keys, from the keyboard or from a recording, until it is won,
 * lost, quit or saved. The rules live in game_rules and the screen in the
 * view; this file owns the session: how the game began, how it ended, and
 * what it keeps (the recording, the saved game, the score).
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

#include <cassert>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "draw_dungeon.h"
#include "game_rules.h"
#include "game_snapshot.h"
#include "home_file.h"
#include "keyboard.h"
#include "own_files.h"
#include "play.h"
#include "play_lock.h"
#include "progress.h"
#include "recording.h"
#include "save_file.h"
#include "saved_game.h"
#include "scores.h"
#include "screen_place.h"
#include "shown_text.h"
#include "terminal.h"
#include "terminal_play.h"
#include "words.h"
#include "text_lines.h"

#include <curses.h> /* last: its macros break headers included after it */

/* After a signal's save, the most seconds the program takes to end. */
static constexpr unsigned END_WITHIN_S = 1;

/* How the game began. */
typedef enum game_began {
  BEGAN_NEW,     /* a new game, on a new level or the saved one */
  BEGAN_RESUMED, /* the saved game, played through to where it was saved */
  BEGAN_REPLAY,  /* a recording played back */
} game_began_t;

/* How the game ended. */
typedef enum game_ended {
  ENDED_NOT_PLAYED, /* refused, or given up before its end (out of memory) */
  ENDED_REPLAYED,   /* its recording played back to its end, or stopped */
  ENDED_SAVED,      /* saved with S: the program ends with it still on */
  ENDED_STOPPED,    /* a signal or input gone stopped it, once it was saved if it could be */
  ENDED_OVER,       /* won, lost or quit: its saved game removed, its score kept if it could be */
} game_ended_t;

/* What a game starts from. */
typedef struct game_setup {
  uint32_t rules; /* the version of the rules it is played under */
  uint32_t seed;
  uint32_t monsters; /* wanted on each level */
  bool load;         /* on the level of the save file */
  bool reveal;       /* draw the whole level, not only what the player has seen */
} game_setup_t;

/* What a session holds, released in one place however it ended. */
typedef struct session {
  game_began_t began;
  game_ended_t ended;
  recording_t replay;      /* empty unless replaying */
  const char *replay_path; /* its file, or null */
  play_t play;                               /* the game, what the player sees of it and its messages */
  recording_writer_t writer;                 /* open while recording */
  recording_writer_t *record;                /* &writer while recording, else null */
  char shown_record_path[ESCAPED_PATH_SIZE]; /* the recording's path as errors show it */
  char scores[PATH_MAX];
  /* A game played, not replayed, can be saved: how it began and every key
   * the rules took go into save, to be written to save_path. */
  saved_game_t save;
  char save_path[PATH_MAX];
  saved_game_file_t own;   /* the file resumed: the one saved game it may replace or remove */
  play_lock_t lock;        /* held while the game resumed is played; fd -1 when not */
  bool save_written;       /* the last save worked: saved_in holds the game as it ends */
  char saved_in[PATH_MAX]; /* save_path, or a name beside it when another game has that */
  bool scored;             /* the game is over and table holds its score */
  score_table_t table;
  session_failures_t *failed; /* what went wrong, told once the terminal is back */
} session_t;

void session_failure_add(session_failures_t *f, const char *message)
{
  const int at = f->count < SESSION_FAILURES_MAX ? f->count++ : SESSION_FAILURES_MAX - 1;
  snprintf(f->text[at], sizeof f->text[at], "%s", message);
}

/* How long the terminal may take to answer the question of its
 * background: far longer than any answers, even over a slow link. */
static constexpr int BACKGROUND_QUERY_MS = 1000;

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
static bool save_game(session_t *s, bool stop)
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
static void end_game(session_t *s)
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
static bool end_soon(const session_t *s)
{
  if (s->ended == ENDED_STOPPED && terminal_stopping_signal() != 0)
    terminal_end_within(END_WITHIN_S);
  return true;
}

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
      if (save_game(s, stop))
        return end_soon(s);
      break;
    case TERMINAL_PLAY_OVER:
      /* Its score is kept and its save removed before a signal may end
       * the program; one that came meanwhile ends it now, with no end
       * screen. */
      end_game(s);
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

/* What the terminal, given back, is told as the session ends: the saved
 * game's place, unless the terminal is gone (a hangup, or input gone), or
 * the table with this game's score, unless a signal ends the program as
 * it would have. */
static void report_end(session_t *s)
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

/* Reads the saved game for the game resumed, under its lock, and
 * remembers which file it came from. SAVED_GAME_NOT_A_FILE too when the
 * lock is held by another qovarn or cannot be taken, error saying which. */
static saved_game_found_t take_saved_game(session_t *s, char *error, size_t size)
{
  saved_game_file_t there;
  if (!saved_game_file_at(s->save_path, &there) && errno == ENOENT)
    return SAVED_GAME_NONE;
  if (!play_lock_take(&s->lock, s->save_path, error, size))
    return SAVED_GAME_NOT_A_FILE;
  /* With the lock held the file stays as it is read: a game that saves it
   * anew holds the lock, and any other saves only where no saved game is. */
  const saved_game_found_t found = saved_game_read(s->save_path, &s->save, error, size);
  if (found == SAVED_GAME_READ && !saved_game_file_at(s->save_path, &s->own)) {
    saved_game_free(&s->save);
    return SAVED_GAME_NONE; /* ended meanwhile by the game that held the lock */
  }
  if (found != SAVED_GAME_READ)
    play_lock_release(&s->lock);
  return found;
}

/* Reads the saved game, if there is one, for it to be resumed: a damaged
 * one, one being played elsewhere, or one that o would start another game
 * beside, is refused and left where it is. A game played needs a HOME to
 * keep its files in; a replay needs none, and so no saved game. */
static bool find_saved_game(const options_t *o, session_t *s, char *error, size_t size)
{
  if (!saved_game_path(s->save_path, sizeof s->save_path, error, size))
    return o->replay_path != nullptr;
  /* Made only once the game is sure to start; wrong already, it stops it. */
  if (!o->replay_path && !home_file_dir_ready(false, error, size) && error[0] != '\0')
    return false;
  const bool new_game = options_new_game(o) != nullptr;
  const saved_game_found_t found = new_game ? saved_game_read(s->save_path, &s->save, error, size)
                                            : take_saved_game(s, error, size);
  if (found == SAVED_GAME_NOT_A_FILE)
    return o->replay_path != nullptr;
  if (const char *option = found != SAVED_GAME_NONE ? options_new_game(o) : nullptr) {
    snprintf(error, size,
             "a saved game waits in %s, so %s cannot start another: run qovarn alone to "
             "resume it, or qovarn --discard to remove it",
             shown_text(s->save_path), option);
    return false;
  }
  if (found == SAVED_GAME_REFUSED) {
    const size_t used = strlen(error);
    snprintf(error + used, size - used, "; qovarn --discard removes it");
    return false;
  }
  if (found == SAVED_GAME_NONE && o->action == ACTION_CHECK) {
    snprintf(error, size, "there is no saved game in %s to check", shown_text(s->save_path));
    return false;
  }
  if (found == SAVED_GAME_READ)
    s->began = BEGAN_RESUMED;
  return true;
}

/* Starts the game of setup, on level when it is not null (whose lists the
 * game takes), with the view and the message log that follow it. */
static bool begin_game(session_t *s, const game_setup_t *setup, dungeon_t *level, char *error,
                       size_t size)
{
  if (!play_start(&s->play, setup->rules, setup->seed, setup->monsters, setup->load, level,
                  setup->reveal)) {
    snprintf(error, size, "out of memory");
    return false;
  }
  return true;
}

/* Starts the saved game again and plays its keys through without a
 * screen, to where it was saved, as they were played then: the player
 * remembers the same cells and messages. They must leave the game going.
 * A long one shows how far it has come on standard error. */
static bool replay_saved_game(session_t *s, char *error, size_t size)
{
  const recording_t *r = &s->save.game;
  dungeon_t level = {};
  if (r->load && saved_game_level(&s->save, &level)) {
    snprintf(error, size, "out of memory"); /* saved_game_read parsed it once */
    return false;
  }
  const game_setup_t setup = {.rules = r->rules,
                              .seed = r->seed,
                              .monsters = r->monsters,
                              .load = r->load,
                              .reveal = s->save.reveal};
  if (!begin_game(s, &setup, r->load ? &level : nullptr, error, size))
    return false;
  bool followed = play_follow(&s->play);
  progress_t progress;
  progress_start(&progress, stderr, "Resuming the saved game", progress_clock_ms());
  for (uint32_t used = 0; used < r->key_count && s->play.game.state == GAME_PLAYING; used++) {
    play_take(&s->play, r->keys[used]);
    followed = followed && play_follow(&s->play);
    progress_show(&progress, progress_clock_ms(), used + 1, r->key_count);
  }
  progress_end(&progress);
  if (!followed)
    snprintf(error, size, "out of memory");
  else if (s->play.game.state != GAME_PLAYING)
    snprintf(error, size,
             "the saved game %s is damaged: its keys play its game to the end; "
             "qovarn --discard removes it",
             shown_text(s->save_path));
  return followed && s->play.game.state == GAME_PLAYING;
}

/* Takes the game up from the state its saved game holds, at once. */
static bool restore_saved_game(session_t *s, char *error, size_t size)
{
  game_snapshot_t st;
  uint32_t line = 0;
  if (saved_game_state(&s->save, &st, &line)) {
    snprintf(error, size, "out of memory"); /* saved_game_read read it once */
    return false;
  }
  const bool taken = play_restore(&s->play, &st, s->save.reveal);
  if (!taken)
    snprintf(error, size, "out of memory");
  return taken;
}

/* The first word of the line of text at which it and other part; they do. */
static void first_difference(const char *text, const char *other, char *word, size_t size)
{
  size_t line_start = 0;
  for (size_t at = 0; text[at] != '\0' && text[at] == other[at]; at++) {
    if (text[at] == '\n')
      line_start = at + 1;
  }
  const char *line = text + line_start;
  snprintf(word, size, "%.*s", static_cast<int>(strcspn(line, " \n")), line);
}

/* Whether the game in s, replayed from its keys, is in the state its saved
 * game holds; false with the first item where they part in error. */
static bool keys_lead_to_state(session_t *s, char *error, size_t size)
{
  game_snapshot_t st;
  uint32_t line = 0;
  char *want = nullptr;
  char *got = nullptr;
  size_t want_size = 0;
  size_t got_size = 0;
  bool laid_out = false;
  if (!saved_game_state(&s->save, &st, &line)) {
    FILE *f = open_memstream(&want, &want_size);
    laid_out = f && game_snapshot_write(f, &st.game, &st.memory, &st.log, st.message, st.unknown_key);
    if (f && fclose(f) != 0)
      laid_out = false;
    game_snapshot_free(&st);
  }
  laid_out = laid_out && play_lay_out_state(&s->play, &got, &got_size);
  const bool same = laid_out && want_size == got_size && memcmp(want, got, want_size) == 0;
  if (!laid_out) {
    snprintf(error, size, "out of memory");
  } else if (!same) {
    char word[TEXT_LINE_SIZE];
    first_difference(want, got, word, sizeof word);
    snprintf(error, size,
             "the saved game %s is damaged: its keys lead to another game than its state "
             "(they part at \"%s\"); qovarn --discard removes it",
             shown_text(s->save_path), word);
  }
  free(want);
  free(got);
  return same;
}

/* Takes up the saved game: from its state at once, unless there is none
 * (a saved game of version 1) or check asks for its keys to be played
 * through first and to lead to that state. */
static bool resume_game(session_t *s, bool reveal, bool check, char *error, size_t size)
{
  s->save.reveal = s->save.reveal || reveal;
  if (s->save.state && !check)
    return restore_saved_game(s, error, size);
  return replay_saved_game(s, error, size) &&
         (!s->save.state || keys_lead_to_state(s, error, size));
}

/* Starts the replay's game, as its recording says, on the level it was
 * recorded on. */
static bool start_replay(session_t *s, bool reveal, char *error, size_t size)
{
  const recording_t *r = &s->replay;
  const game_setup_t setup = {.rules = r->rules,
                              .seed = r->seed,
                              .monsters = r->monsters,
                              .load = r->load,
                              .reveal = reveal};
  return begin_game(s, &setup, nullptr, error, size) &&
         recording_level_fits(r, &s->play.game.d, s->replay_path, error, size);
}

/* Whether the recording at path leaves the game's own files alone: made
 * over one of them, it would wipe what it keeps. False, with error set,
 * when it would not. */
static bool recording_leaves_own_files(const session_t *s, const char *path, char *error,
                                       size_t size)
{
  const char *own = own_file_named(path);
  if (own)
    snprintf(error, size, "Cannot write recording %s: it is the game's %s", s->shown_record_path,
             own);
  return !own;
}

/* Creates the recording that o asks for, of the game just begun as setup
 * says; false, with error set, when it cannot be written or is refused:
 * one of the game's own files, a file that exists (unless o says to
 * overwrite it), or one that another game is recording into. */
static bool start_recording(session_t *s, const options_t *o, const game_setup_t *setup,
                            char *error, size_t size)
{
  snprintf(s->shown_record_path, sizeof s->shown_record_path, "%s", shown_text(o->record_path));
  if (!recording_leaves_own_files(s, o->record_path, error, size))
    return false;
  if (recording_create(&s->writer, o->record_path, setup->rules, setup->seed, setup->monsters,
                       setup->load, setup->load ? dungeon_digest(&s->play.game.d) : 0, o->overwrite)) {
    s->record = &s->writer;
    return true;
  }
  const char *shown = s->shown_record_path;
  if (errno == EEXIST)
    snprintf(error, size,
             "--record will not replace %s, which exists: name a new file, or add --overwrite "
             "to replace it",
             shown);
  else if (errno == EWOULDBLOCK)
    snprintf(error, size, "another qovarn is recording into %s", shown);
  else
    snprintf(error, size, "Cannot write recording %s: %s", shown, strerror(errno));
  return false;
}

/* Starts the new game that o asks for, which keeps how it began for a
 * save: seeded from the clock unless o gives the seed. */
static bool start_new_game(session_t *s, const options_t *o, char *error, size_t size)
{
  const game_setup_t setup = {.rules = RULES_LATEST,
                              .seed =
                                  o->seed_given ? o->seed : static_cast<uint32_t>(time(nullptr)),
                              .monsters = o->monsters,
                              .load = o->load,
                              .reveal = o->reveal};
  if (!begin_game(s, &setup, nullptr, error, size))
    return false;
  if (!saved_game_begin(&s->save, setup.rules, setup.seed, setup.monsters,
                        setup.load ? &s->play.game.d : nullptr)) {
    snprintf(error, size, "out of memory");
    return false;
  }
  s->save.reveal = setup.reveal;
  /* The recording first: refused, it leaves the saved level as it was. */
  if (o->record_path && !start_recording(s, o, &setup, error, size))
    return false;
  if (o->save)
    save_dungeon(&s->play.game.d);
  return true;
}

/* Everything the game needs before curses starts, each check in the order
 * its refusal is to be told; false, with error set, at the first refusal. */
static bool prepare(const options_t *o, session_t *s, char *error, size_t size)
{
  if (!find_saved_game(o, s, error, size))
    return false;
  if (o->replay_path) {
    s->began = BEGAN_REPLAY;
    s->replay_path = o->replay_path;
    /* Its level is checked now, before the screen; its keys as they play. */
    if (!recording_read(o->replay_path, &s->replay, error, size) ||
        !start_replay(s, o->reveal, error, size))
      return false;
  }
  /* A game keeps its score, so a scores file it could not keep it in
   * stops it now; a replay shows one already played. */
  if (s->began != BEGAN_REPLAY && (!scores_path(s->scores, sizeof s->scores, error, size) ||
                                   !scores_check(s->scores, error, size)))
    return false;
  if (s->began == BEGAN_RESUMED && !resume_game(s, o->reveal, o->action == ACTION_CHECK, error, size))
    return false;
  if (!terminal_is_usable(SCREEN_WIDTH, SCREEN_HEIGHT, error, size))
    return false;
  if (s->began != BEGAN_REPLAY && !home_file_dir_ready(true, error, size))
    return false;
  switch (s->began) {
  case BEGAN_NEW:
    return start_new_game(s, o, error, size);
  case BEGAN_REPLAY:
  case BEGAN_RESUMED:
    break;
  }
  return true;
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
  save_game(s, true);
  terminal_end_within(END_WITHIN_S);
  terminal_give_back_now();
  return true;
}

/* Brings curses up, plays, and gives the terminal back; false, with error
 * set, when the screen could not be set up or memory ran out. */
static bool play_on_screen(session_t *s, const options_t *o, char *error, size_t size)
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
  if (prepare(o, &s, error, sizeof error) && play_on_screen(&s, o, error, sizeof error))
    report_end(&s);
  else
    session_failure_add(failed, error);
  release(&s);
}
