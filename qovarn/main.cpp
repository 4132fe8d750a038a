/*
 * qovarn, the game. It reads the command line, checks the terminal and any
 * recording before curses starts (so that a refusal leaves the terminal as
 * it was), seeds the game once, builds the first level, and then shows the
 * game and feeds it keys, from the keyboard or from a recording, until it
 * is won, lost or quit. The rules live in game_rules; this file owns the
 * screen: it paints it afresh on a resize or Ctrl-L, and holds the game
 * while the terminal is too small for it. --export-html makes a web page of
 * a recording instead, with no terminal (see html_export).
 *
 * Every key of a recorded game is in the file as soon as it is typed. A
 * replay of an interrupted recording plays its keys and stops there, saying
 * so.
 *
 * Exit status: 0 when a game was played or a page written, 1 on a bad
 * command line, terminal or recording, a recording or page that could not
 * be written, or standard output that could not take what was printed, and
 * 255 when the save file cannot be opened (its module ends the program).
 * SIGHUP, SIGINT, SIGQUIT and SIGTERM give the terminal back and end the
 * program as killed by that signal; the recording then holds every key so
 * far. During a game that can be saved (played, not replayed, and not yet
 * over) they first save it as S does: the game only marks the signal, and
 * its wait for a key sees the mark.
 */
#include <cassert>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <poll.h>
#include <unistd.h>

#include "draw_dungeon.h"
#include "game_rules.h"
#include "game_view.h"
#include "html_export.h"
#include "keys.h"
#include "options.h"
#include "progress.h"
#include "recording.h"
#include "report.h"
#include "save_file.h"
#include "saved_game.h"
#include "scores.h"
#include "terminal.h"

#include <curses.h> /* last: its macros break headers included after it */

static_assert(MESSAGE_SIZE == SCREEN_WIDTH + 1, "a message fills the message row and no more");

/* The pause before each replayed key: a turn every 80 ms can be followed. */
static constexpr int REPLAY_STEP_MS = 80;

/* At the end of a game, keys are dropped until none has come for this
 * long, so that keys typed ahead or a held key cannot dismiss the end
 * screen unseen: a held key repeats far faster. The last move stays in
 * view meanwhile. */
static constexpr int END_QUIET_MS = 300;

/* A wait for a key looks this often for a signal that came just before
 * the wait began, since the signal cannot cut short a wait not yet begun. */
static constexpr int STOP_POLL_MS = 100;

/* What next_key gives when the game must be saved and the program end:
 * an ending signal came, or the terminal's input is gone. No key has this
 * code. */
static constexpr int STOP_KEY = -2;
static_assert(STOP_KEY != ERR, "a stop is no key, and no timeout either");

/* Ctrl-L, which paints the screen afresh and is no key of the game. */
static constexpr int REPAINT_KEY = 'L' & 0x1F;

/* Room for a message that names a path, escaped. */
static constexpr size_t ERROR_SIZE = ESCAPED_PATH_SIZE + 256;

static int fail(const char *message)
{
  fprintf(stderr, "Error: %s\n", message);
  return EXIT_FAILURE;
}

/* Makes curses take width x height as the size of the screen. */
static bool set_screen_size(int width, int height)
{
  char columns[16];
  char lines[16];
  snprintf(columns, sizeof columns, "%d", width);
  snprintf(lines, sizeof lines, "%d", height);
  return setenv("COLUMNS", columns, 1) == 0 && setenv("LINES", lines, 1) == 0;
}

/* Sends the whole screen again, over whatever the terminal shows now: what
 * is drawn stays as it is. */
static void repaint(void)
{
  clearok(curscr, TRUE);
  touchwin(stdscr);
  refresh_screen();
}

/* True when the terminal holds the whole screen, or its size is unknown. */
static bool screen_fits(void)
{
  int width = 0;
  int height = 0;
  return !terminal_size(&width, &height) || (width >= SCREEN_WIDTH && height >= SCREEN_HEIGHT);
}

/* True when standard input has hung up: a wait for a key that ended
 * with none may have ended for that. */
static bool input_is_gone(void)
{
  struct pollfd in = {.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
  return poll(&in, 1, 0) == 1 && (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

/* True when play is to stop: a deferred signal came, or input is gone. */
static bool must_stop(void)
{
  return terminal_stopping_signal() != 0 || input_is_gone();
}

/* The next key within timeout_ms (-1: however long it takes), as curses
 * reads it; ERR when none came in time or play is to stop. It waits in
 * spells of STOP_POLL_MS at most, so that a signal is seen even when it
 * came just before a spell began. */
static int read_key(int timeout_ms)
{
  int left = timeout_ms;
  for (;;) {
    const int spell = left < 0 || left > STOP_POLL_MS ? STOP_POLL_MS : left;
    wtimeout(stdscr, spell);
    const int key = wgetch(stdscr);
    wtimeout(stdscr, -1);
    if (key != ERR || must_stop())
      return key;
    if (left >= 0 && (left -= spell) <= 0)
      return ERR;
  }
}

/* While the terminal is smaller than the screen, one line saying so is
 * all it shows, in a window of its own so that the game's screen stays
 * as drawn underneath. Waits for the terminal to be large enough: 0 then;
 * QUIT_KEY when Q was typed meanwhile, ERR when play is to stop. Every
 * other key is dropped. */
static int wait_until_fits(void)
{
  WINDOW *notice = newwin(SCREEN_HEIGHT, SCREEN_WIDTH, 0, 0);
  int ended = 0;
  for (;;) {
    int width = 0;
    int height = 0;
    if (!terminal_size(&width, &height) || (width >= SCREEN_WIDTH && height >= SCREEN_HEIGHT))
      break;
    if (notice) {
      werase(notice);
      mvwprintw(notice, 0, 0, "qovarn needs %d x %d; this terminal is %d x %d.", SCREEN_WIDTH,
                SCREEN_HEIGHT, width, height);
      clearok(curscr, TRUE);
      wrefresh(notice);
    }
    const int key = read_key(-1);
    if (key == QUIT_KEY || key == ERR) {
      ended = key;
      break;
    }
  }
  if (notice)
    delwin(notice);
  return ended;
}

/* The next key typed within timeout_ms (-1: however long it takes); ERR
 * when none came in time or play is to stop (see must_stop). A resize
 * or Ctrl-L paints the screen afresh, and a terminal too small holds the
 * game in wait_until_fits (Q typed there comes back as Q): none of that is
 * a key of the game. */
static int typed_key(int timeout_ms)
{
  for (;;) {
    const int key = read_key(timeout_ms);
    if (key == ERR)
      return ERR;
    const bool fits = screen_fits();
    if (fits && key != KEY_RESIZE && key != REPAINT_KEY)
      return key;
    const int ended = fits ? 0 : wait_until_fits();
    if (ended != 0)
      return ended;
    repaint();
  }
}

/* Plays the recorded keys through a game without a screen, on the level
 * they were recorded on: a finished recording ends its game exactly at its
 * last key, an interrupted one at its last key or not at all. A long check
 * shows how far it has come on standard error. */
static bool recording_fits(const recording_t *r, const char *path, char *error, size_t size)
{
  game_t g;
  if (!game_start(&g, r->seed, r->monsters, r->load)) {
    snprintf(error, size, "out of memory");
    return false;
  }
  if (!recording_level_fits(r, &g.d, path, error, size)) {
    game_end(&g);
    return false;
  }
  progress_t progress;
  progress_start(&progress, stderr, "Checking the recording", progress_clock_ms());
  uint32_t used = 0;
  while (g.state == GAME_PLAYING && used < r->key_count) {
    game_command(&g, command_for_key(r->keys[used++]));
    progress_show(&progress, progress_clock_ms(), used, r->key_count);
  }
  progress_end(&progress);
  const bool playing = g.state == GAME_PLAYING;
  game_end(&g);
  return recording_keys_fit(r, used, playing, path, error, size);
}

/* The next key: from the recording when replaying (recording_fits made
 * sure there is one), else from the keyboard, or STOP_KEY once play is to
 * stop (see must_stop), before any key typed ahead. A replay waits a step for
 * each key; Q typed meanwhile stops it, and any other key is dropped. */
static int next_key(const recording_t *replay, uint32_t *used)
{
  if (replay) {
    assert(*used < replay->key_count);
    if (typed_key(REPLAY_STEP_MS) == QUIT_KEY)
      return QUIT_KEY;
    return replay->keys[(*used)++];
  }
  if (terminal_stopping_signal() != 0)
    return STOP_KEY;
  const int key = typed_key(-1);
  return key == ERR ? STOP_KEY : key;
}

/* The replay of an interrupted recording has played its last key with the
 * game still on: says so and waits for a key. False when memory ran out. */
static bool stop_where_cut(game_view_t *v, game_t *g, uint32_t keys)
{
  if (!view_show_cut(v, g, keys))
    return false;
  flushinp(); /* what was typed during the replay */
  typed_key(-1);
  return true;
}

/* The end screen of a game won or lost, once the keyboard has been quiet
 * for END_QUIET_MS; it waits for a key. A resize ends the end screen's
 * wait as a key would, so the screen is then shown again. */
static void show_end(const game_t *g)
{
  while (typed_key(END_QUIET_MS) != ERR) {
  }
  for (;;) {
    const unsigned resizes = terminal_resizes();
    view_show_end(g);
    if (terminal_resizes() == resizes)
      return;
    if (!screen_fits() && wait_until_fits() != 0)
      return;
    repaint();
  }
}

/* Puts a failed recording's reason before the message of the turn. */
static void say_recording_stopped(game_t *g, const recording_writer_t *record, const char *path)
{
  static char shown[ESCAPED_PATH_SIZE];
  char turn[MESSAGE_SIZE];
  memcpy(turn, g->message, sizeof turn);
  snprintf(g->message, sizeof g->message, "Recording stopped: %s (%s). %s", strerror(record->error),
           escape_text(path, shown, sizeof shown), turn);
}

/* Asks before quitting: true when the answer is to quit. A stop (a
 * signal, or input gone) goes back to the game, which is then saved. */
static bool quit_confirmed(void)
{
  view_ask("Really quit? y quits, any other key goes back.");
  return typed_key(-1) == CONFIRM_KEY;
}

/* The message history until a key that does not page it. */
static void show_history(game_view_t *v, const message_log_t *log)
{
  uint32_t first = view_history_start(log);
  do
    view_history(v, log, first);
  while (view_history_page(log, &first, typed_key(-1)));
}

/* A typed key, once the keys that only work the screen are dealt with:
 * the key for the rules, or NO_KEY when none is for them. */
static constexpr int NO_KEY = -1;
static int screen_key(int key, game_view_t *v, const message_log_t *log)
{
  switch (key) {
  case HELP_KEY:
    view_help(v);
    typed_key(-1);
    return NO_KEY;
  case HISTORY_KEY:
    show_history(v, log);
    return NO_KEY;
  case QUIT_KEY:
    return quit_confirmed() ? QUIT_KEY : NO_KEY;
  default:
    return key;
  }
}

/* What a run holds, released in one place by main however the run ended. */
typedef struct session {
  recording_t replay; /* empty unless replaying or making a page */
  game_t game;
  bool game_started; /* game holds a level and its monsters */
  game_view_t view;
  bool view_started;                         /* view holds the memory of a level */
  message_log_t log;                         /* the messages so far */
  recording_writer_t writer;                 /* open while recording */
  recording_writer_t *record;                /* &writer while recording, else null */
  char shown_record_path[ESCAPED_PATH_SIZE]; /* the recording's path as errors show it */
  bool played;                               /* the game ran on the screen to its end */
  char scores[PATH_MAX];
  /* A game played, not replayed, can be saved: how it began and every key
   * the rules took go into save, to be written to save_path. */
  saved_game_t save;
  char save_path[PATH_MAX];
  bool resumed;   /* the game began as the saved game */
  bool keys_lost; /* a key could not be kept, so the game can no longer be saved */
  bool saved;     /* the game was saved, and the program ends with it still on */
  bool stopped;   /* play stopped for a signal or for input gone */
  bool over;      /* the game ended (won, lost or quit) and table holds its score */
  score_table_t table;
  char end_error[ERROR_SIZE]; /* what went wrong as play ended, once the terminal is back */
} session_t;

/* Saves the game to s->save_path; true when play is to stop, saved or
 * not: a stop (a signal, or input gone) ends it whatever happens, and the
 * reason for a save that failed waits in s->end_error. A save that fails
 * on S puts its reason on the message line, and the game goes on. */
static bool save_game(session_t *s, bool stop)
{
  char why[ERROR_SIZE] = "it holds more keys than a saved game can";
  s->saved = !s->keys_lost && saved_game_write(s->save_path, &s->save, why, sizeof why);
  if (s->saved || stop) {
    s->stopped = stop;
    if (!s->saved) {
      static char shown[ESCAPED_PATH_SIZE];
      snprintf(s->end_error, sizeof s->end_error, "Cannot save the game in %s: %s",
               escape_text(s->save_path, shown, sizeof shown), why);
    }
    return true;
  }
  char line[MESSAGE_SIZE];
  snprintf(line, sizeof line, "Cannot save the game: %s.", why);
  view_ask(line);
  return false;
}

/* The score of the game that just ended, into s->table, and its saved
 * game, if it had one, removed: it is over. */
static void end_game(session_t *s)
{
  const game_t *g = &s->game;
  score_t score = {.date = {},
                   .seed = s->save.game.seed,
                   .outcome = g->state == GAME_WON    ? SCORE_WON
                              : g->state == GAME_LOST ? SCORE_LOST
                                                      : SCORE_QUIT,
                   .kills = g->kills,
                   .turns = g->player_turns,
                   .depth = g->depth};
  score_set_date(&score, time(nullptr));
  char removal[ERROR_SIZE] = "";
  const bool removed = saved_game_remove(s->save_path, removal, sizeof removal);
  s->over = scores_add(s->scores, &score, &s->table, s->end_error, sizeof s->end_error);
  if (!removed)
    snprintf(s->end_error, sizeof s->end_error, "%s", removal);
}

/* Gives key to the rules, keeping what the player is told and, for a game
 * that can be saved (keep), the key: the same for a key typed as for one
 * of a saved game played through to resume it. */
static void take_key(session_t *s, int key, bool keep)
{
  if (keep && !s->keys_lost && !saved_game_add_key(&s->save, key))
    s->keys_lost = true;
  view_command(&s->view, &s->game, key);
  message_log_add(&s->log, s->game.message);
}

/* Plays the game until it ends or is saved; false when memory ran out.
 * Every key the rules take goes to record, when there is one, as it is
 * taken, and a game played (not replayed) keeps them for a save. The keys
 * that only work the screen are not the game's: they are neither recorded
 * nor, in a replay, taken as such, since a replay's keys go straight to the
 * rules as they were recorded. S and a stop save the game. */
static bool play(session_t *s, const recording_t *replay, const char *record_path)
{
  game_view_t *v = &s->view;
  game_t *g = &s->game;
  recording_writer_t *record = s->record;
  uint32_t used = 0;
  if (!view_show(v, g))
    return false;
  while (g->state == GAME_PLAYING) {
    if (replay && used == replay->key_count)
      return stop_where_cut(v, g, used);
    int key = next_key(replay, &used);
    if (!replay && (key == SAVE_KEY || key == STOP_KEY)) {
      if (save_game(s, key == STOP_KEY))
        return true;
      continue;
    }
    if (!replay && (key = screen_key(key, v, &s->log)) == NO_KEY) {
      if (!view_show(v, g))
        return false;
      continue;
    }
    const bool was_recording = record && record->error == 0;
    if (record)
      recording_add_key(record, key);
    take_key(s, key, !replay);
    if (was_recording && record->error != 0)
      say_recording_stopped(g, record, record_path);
    if (!view_show(v, g))
      return false;
  }
  if (!replay) {
    /* Its score is kept and its save removed before a signal may end the
     * program; one that came meanwhile ends it now, with no end screen. */
    end_game(s);
    terminal_end_on_signals();
    if (terminal_stopping_signal() != 0)
      return true;
  }
  if (g->state != GAME_QUIT)
    show_end(g);
  return true;
}

/* qovarn --scores; false, with error set, when the table cannot be read. */
static bool print_scores(char *error, size_t size)
{
  char path[PATH_MAX];
  score_table_t t;
  if (!scores_path(path, sizeof path, error, size) || !scores_read(path, &t, error, size))
    return false;
  scores_warn(stderr, path, &t);
  scores_print(stdout, &t);
  return true;
}

/* What the terminal, given back, is told as the program ends: the saved
 * game's place, unless the terminal is gone (a hangup, or input gone), or
 * the table with this game's score, unless a signal ends the program as
 * it would have. False, with error set, when saving, scoring or removing
 * the saved game failed. */
static bool report_end(session_t *s, char *error, size_t size)
{
  static char shown[ESCAPED_PATH_SIZE];
  const int signal = terminal_stopping_signal();
  const bool gone = signal == SIGHUP || (s->stopped && signal == 0);
  if (s->saved && !gone)
    printf("The game is saved in %s: run qovarn to go on with it.\n",
           escape_text(s->save_path, shown, sizeof shown));
  if (s->over && signal == 0) {
    scores_warn(stderr, s->scores, &s->table);
    scores_print(stdout, &s->table);
  }
  if (s->end_error[0] == '\0')
    return true;
  snprintf(error, size, "%s", s->end_error);
  return false;
}

/* qovarn --discard; false, with error set, when there is no saved game or
 * it cannot be removed. */
static bool discard_saved_game(char *error, size_t size)
{
  char path[PATH_MAX];
  if (!saved_game_path(path, sizeof path, error, size))
    return false;
  static char shown[ESCAPED_PATH_SIZE];
  escape_text(path, shown, sizeof shown);
  if (access(path, F_OK) != 0 && errno == ENOENT) {
    snprintf(error, size, "there is no saved game in %s", shown);
    return false;
  }
  if (!saved_game_remove(path, error, size))
    return false;
  printf("The saved game %s is removed.\n", shown);
  return true;
}

/* Reads the saved game, if there is one, for it to be resumed: a damaged
 * one, or one that o would start another game beside, is refused and
 * left where it is. A replay needs no HOME, and so no saved game. */
static bool find_saved_game(const options_t *o, session_t *s, char *error, size_t size)
{
  if (!saved_game_path(s->save_path, sizeof s->save_path, error, size))
    return o->replay_path != nullptr;
  const saved_game_found_t found = saved_game_read(s->save_path, &s->save, error, size);
  static char shown[ESCAPED_PATH_SIZE];
  escape_text(s->save_path, shown, sizeof shown);
  if (const char *option = found != SAVED_GAME_NONE ? options_new_game(o) : nullptr) {
    snprintf(error, size,
             "a saved game waits in %s, so %s cannot start another: run qovarn alone to "
             "resume it, or qovarn --discard to remove it",
             shown, option);
    return false;
  }
  if (found == SAVED_GAME_REFUSED) {
    const size_t used = strlen(error);
    snprintf(error + used, size - used, "; qovarn --discard removes it");
    return false;
  }
  s->resumed = found == SAVED_GAME_READ;
  return true;
}

/* Starts the saved game again and plays its keys through without a
 * screen, to where it was saved, as they were played then: the player
 * remembers the same cells and messages. They must leave the game going.
 * A long one shows how far it has come on standard error. */
static bool resume_game(session_t *s, bool reveal, char *error, size_t size)
{
  const recording_t *r = &s->save.game;
  dungeon_t level = {};
  if (r->load && saved_game_level(&s->save, &level)) {
    snprintf(error, size, "out of memory"); /* saved_game_read parsed it once */
    return false;
  }
  if (!(r->load ? game_start_on(&s->game, r->seed, r->monsters, &level)
                : game_start(&s->game, r->seed, r->monsters, false))) {
    snprintf(error, size, "out of memory");
    return false;
  }
  s->game_started = true;
  s->save.reveal = s->save.reveal || reveal;
  view_init(&s->view, s->save.reveal, false, r->seed);
  s->view_started = true;
  message_log_add(&s->log, s->game.message);
  bool followed = view_follow(&s->view, &s->game);
  progress_t progress;
  progress_start(&progress, stderr, "Resuming the saved game", progress_clock_ms());
  for (uint32_t used = 0; used < r->key_count && s->game.state == GAME_PLAYING; used++) {
    take_key(s, r->keys[used], false);
    followed = followed && view_follow(&s->view, &s->game);
    progress_show(&progress, progress_clock_ms(), used + 1, r->key_count);
  }
  progress_end(&progress);
  static char shown[ESCAPED_PATH_SIZE];
  escape_text(s->save_path, shown, sizeof shown);
  if (!followed)
    snprintf(error, size, "out of memory");
  else if (s->game.state != GAME_PLAYING)
    snprintf(error, size,
             "the saved game %s is damaged: its keys play its game to the end; "
             "qovarn --discard removes it",
             shown);
  return followed && s->game.state == GAME_PLAYING;
}

/* Starts the game that o asks for: a replay's, or a new one, which keeps
 * how it began for a save. */
static bool start_game(const options_t *o, session_t *s, uint32_t seed, char *error, size_t size)
{
  if (!game_start(&s->game, seed, o->monsters, o->load)) {
    snprintf(error, size, "out of memory");
    return false;
  }
  s->game_started = true;
  view_init(&s->view, o->reveal, false, seed);
  s->view_started = true;
  message_log_add(&s->log, s->game.message);
  if (!o->replay_path &&
      !saved_game_begin(&s->save, seed, o->monsters, o->load ? &s->game.d : nullptr)) {
    snprintf(error, size, "out of memory");
    return false;
  }
  s->save.reveal = o->reveal;
  if (o->save)
    save_dungeon(&s->game.d);
  if (o->record_path) {
    escape_text(o->record_path, s->shown_record_path, sizeof s->shown_record_path);
    if (!recording_create(&s->writer, o->record_path, seed, o->monsters, o->load,
                          o->load ? dungeon_digest(&s->game.d) : 0)) {
      snprintf(error, size, "Cannot write recording %s: %s", s->shown_record_path, strerror(errno));
      return false;
    }
    s->record = &s->writer;
  }
  return true;
}

/* Runs the game that o asks for. False, with error set, at the first
 * refusal; whatever it acquired stays in s either way. */
static bool run(options_t *o, session_t *s, char *error, size_t size)
{
  /* A page needs no terminal at all. */
  if (o->export_path)
    return recording_read(o->export_path, &s->replay, error, size) &&
           export_html(&s->replay, o->export_path, o->page_path, o->reveal, error, size);
  if (!find_saved_game(o, s, error, size))
    return false;
  if (o->replay_path) {
    if (!recording_read(o->replay_path, &s->replay, error, size) ||
        !recording_fits(&s->replay, o->replay_path, error, size))
      return false;
    o->seed_given = true;
    o->seed = s->replay.seed;
    o->monsters = s->replay.monsters;
    o->load = s->replay.load;
  }
  /* A game keeps its score; a replay shows one already played. */
  if (!o->replay_path && !scores_path(s->scores, sizeof s->scores, error, size))
    return false;
  if (s->resumed && !resume_game(s, o->reveal, error, size))
    return false;
  if (!terminal_is_usable(SCREEN_WIDTH, SCREEN_HEIGHT, error, size))
    return false;
  const uint32_t seed = o->seed_given ? o->seed : static_cast<uint32_t>(time(nullptr));
  if (!s->resumed && !start_game(o, s, seed, error, size))
    return false;

  /* The map rows reach their screen rows by wrapping at column 80, so
   * curses must see a screen of exactly 80 x 24, at the top left of a
   * terminal that may be larger (the check above saw to that). Its size
   * comes from LINES and COLUMNS before the terminal itself, which also
   * overrides any stale values a shell exported. */
  if (!set_screen_size(SCREEN_WIDTH, SCREEN_HEIGHT)) {
    snprintf(error, size, "out of memory");
    return false;
  }
  if (!terminal_guard(SCREEN_HEIGHT - 1)) {
    snprintf(error, size, "cannot read the terminal's settings");
    return false;
  }
  if (!o->replay_path)
    terminal_defer_signals();
  init_screen();
  terminal_count_resizes();
  /* Draw every refresh whole even while keys wait: each turn is shown, and
   * the end screen is never held back by input about to be dropped. */
  typeahead(-1);
  if (colour_allowed())
    view_start_colour(&s->view);
  const bool played = play(s, o->replay_path ? &s->replay : nullptr, o->record_path);
  destroy_screen();
  terminal_unguard();
  if (!played) {
    snprintf(error, size, "out of memory");
    return false;
  }
  s->played = true;
  return report_end(s, error, size);
}

int main(int argc, char *argv[])
{
  char error[ERROR_SIZE];
  options_t o;
  session_t s = {};
  bool ok = parse_options(argc, argv, &o, error, sizeof error);
  if (ok && o.help)
    fputs(USAGE, stdout);
  else if (ok && o.version)
    printf("qovarn %s\n", QOVARN_VERSION);
  else if (ok && o.scores)
    ok = print_scores(error, sizeof error);
  else if (ok && o.discard)
    ok = discard_saved_game(error, sizeof error);
  else if (ok)
    ok = run(&o, &s, error, sizeof error);

  if (s.view_started)
    view_free(&s.view);
  if (s.game_started)
    game_end(&s.game);
  recording_free(&s.replay);
  saved_game_free(&s.save);
  if (s.record && (!s.played || s.saved || s.stopped)) {
    /* The game goes on, or never began: the keys so far stay, without "end". */
    recording_close(s.record);
  } else if (s.record && !recording_finish(s.record) && ok) {
    snprintf(error, sizeof error, "Cannot write recording %s: %s; it holds the first %u keys",
             s.shown_record_path, strerror(s.record->error), s.record->keys);
    ok = false;
  }
  /* Whatever went to standard output (the usage, the version, the scores)
   * must have reached it. */
  const int unwritten = ok ? close_standard_output() : 0;
  if (unwritten != 0) {
    snprintf(error, sizeof error, "Cannot write to standard output: %s", strerror(unwritten));
    ok = false;
  }
  if (!ok)
    fail(error);
  /* After a signal the program ends as the signal would have ended it;
   * its handling is back as it was when the program started. */
  if (const int signal = terminal_stopping_signal())
    raise(signal);
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
