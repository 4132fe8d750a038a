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
 * far.
 */
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "draw_dungeon.h"
#include "game_rules.h"
#include "game_screen.h"
#include "game_view.h"
#include "html_export.h"
#include "keys.h"
#include "options.h"
#include "progress.h"
#include "recording.h"
#include "report.h"
#include "save_file.h"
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

/* While the terminal is smaller than the screen, one line saying so is
 * all it shows, in a window of its own so that the game's screen stays
 * as drawn underneath. Waits for the terminal to be large enough: true
 * then; false when Q was typed or input is gone meanwhile. Every other
 * key is dropped. */
static bool wait_until_fits(void)
{
  WINDOW *notice = newwin(SCREEN_HEIGHT, SCREEN_WIDTH, 0, 0);
  bool fits = false;
  for (;;) {
    int width = 0;
    int height = 0;
    if (!terminal_size(&width, &height) || (width >= SCREEN_WIDTH && height >= SCREEN_HEIGHT)) {
      fits = true;
      break;
    }
    if (notice) {
      werase(notice);
      mvwprintw(notice, 0, 0, "qovarn needs %d x %d; this terminal is %d x %d.", SCREEN_WIDTH,
                SCREEN_HEIGHT, width, height);
      clearok(curscr, TRUE);
      wrefresh(notice);
    }
    const int key = wgetch(stdscr);
    if (key == QUIT_KEY || key == ERR)
      break;
  }
  if (notice)
    delwin(notice);
  return fits;
}

/* The next key typed within timeout_ms (-1: however long it takes); ERR
 * when none came or input is gone. A resize or Ctrl-L paints the screen
 * afresh, and a terminal too small holds the game in wait_until_fits
 * (Q typed there comes back as Q): none of that is a key of the game. */
static int typed_key(int timeout_ms)
{
  for (;;) {
    wtimeout(stdscr, timeout_ms);
    const int key = wgetch(stdscr);
    wtimeout(stdscr, -1);
    if (key == ERR)
      return ERR;
    const bool fits = screen_fits();
    if (fits && key != KEY_RESIZE && key != REPAINT_KEY)
      return key;
    if (!fits && !wait_until_fits())
      return QUIT_KEY;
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
 * sure there is one), else from the keyboard. Input that is gone quits.
 * A replay waits a step for each key; Q typed meanwhile stops it, and any
 * other key is dropped. */
static int next_key(const recording_t *replay, uint32_t *used)
{
  if (replay) {
    assert(*used < replay->key_count);
    if (typed_key(REPLAY_STEP_MS) == QUIT_KEY)
      return QUIT_KEY;
    return replay->keys[(*used)++];
  }
  const int key = typed_key(-1);
  return key == ERR ? QUIT_KEY : key;
}

/* The replay of an interrupted recording has played its last key with the
 * game still on: says so and waits for a key. False when memory ran out. */
static bool stop_where_cut(game_view_t *v, game_t *g, uint32_t keys)
{
  if (!game_screen_show_cut(v, g, keys))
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
    game_screen_show_end(g);
    if (terminal_resizes() == resizes)
      return;
    if (!screen_fits() && !wait_until_fits())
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

/* Asks before quitting: true when the answer is to quit. Input that is
 * gone quits, as it would unasked. */
static bool quit_confirmed(void)
{
  view_ask("Really quit? y quits, any other key goes back.");
  const int answer = typed_key(-1);
  return answer == CONFIRM_KEY || answer == ERR;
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

/* Plays the game to its end on the screen; false when memory ran out.
 * Every key the rules take goes to record, when there is one, as it is
 * taken. The keys that only work the screen are not the game's: they are
 * neither recorded nor, in a replay, taken as such, since a replay's keys
 * go straight to the rules as they were recorded. */
static bool play(game_view_t *v, game_t *g, const recording_t *replay, recording_writer_t *record,
                 const char *record_path)
{
  uint32_t used = 0;
  message_log_t log = {};
  message_log_add(&log, g->message);
  if (!game_screen_show(v, g))
    return false;
  while (g->state == GAME_PLAYING) {
    if (replay && used == replay->key_count)
      return stop_where_cut(v, g, used);
    int key = next_key(replay, &used);
    if (!replay && (key = screen_key(key, v, &log)) == NO_KEY) {
      if (!game_screen_show(v, g))
        return false;
      continue;
    }
    const bool was_recording = record && record->error == 0;
    if (record)
      recording_add_key(record, key);
    game_screen_command(v, g, key);
    if (was_recording && record->error != 0)
      say_recording_stopped(g, record, record_path);
    message_log_add(&log, g->message);
    if (!game_screen_show(v, g))
      return false;
  }
  if (g->state != GAME_QUIT)
    show_end(g);
  return true;
}

/* Adds the ended game g of seed to the scores file at path and prints the
 * table with it marked; false, with error filled, when it could not. */
static bool keep_score(const game_t *g, uint32_t seed, const char *path, char *error, size_t size)
{
  score_t s = {.date = {},
               .seed = seed,
               .outcome = g->state == GAME_WON    ? SCORE_WON
                          : g->state == GAME_LOST ? SCORE_LOST
                                                  : SCORE_QUIT,
               .kills = g->kills,
               .turns = g->player_turns,
               .depth = g->depth};
  score_set_date(&s, time(nullptr));
  score_table_t t;
  if (!scores_add(path, &s, &t, error, size))
    return false;
  scores_warn(stderr, path, &t);
  scores_print(stdout, &t);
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

/* What a run holds, released in one place by main however the run ended. */
typedef struct session {
  recording_t replay; /* empty unless replaying or making a page */
  game_t game;
  bool game_started; /* game holds a level and its monsters */
  game_view_t view;
  bool view_started;                         /* view holds the memory of a level */
  recording_writer_t writer;                 /* open while recording */
  recording_writer_t *record;                /* &writer while recording, else null */
  char shown_record_path[ESCAPED_PATH_SIZE]; /* the recording's path as errors show it */
  bool played;                               /* the game ran on the screen to its end */
  char scores[PATH_MAX];
} session_t;

/* Runs the game that o asks for. False, with error set, at the first
 * refusal; whatever it acquired stays in s either way. */
static bool run(options_t *o, session_t *s, char *error, size_t size)
{
  /* A page needs no terminal at all. */
  if (o->export_path)
    return recording_read(o->export_path, &s->replay, error, size) &&
           export_html(&s->replay, o->export_path, o->page_path, o->reveal, error, size);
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
  if (!terminal_is_usable(SCREEN_WIDTH, SCREEN_HEIGHT, error, size))
    return false;

  const uint32_t seed = o->seed_given ? o->seed : static_cast<uint32_t>(time(nullptr));
  if (!game_start(&s->game, seed, o->monsters, o->load)) {
    snprintf(error, size, "out of memory");
    return false;
  }
  s->game_started = true;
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
  init_screen();
  terminal_count_resizes();
  /* Draw every refresh whole even while keys wait: each turn is shown, and
   * the end screen is never held back by input about to be dropped. */
  typeahead(-1);
  view_init(&s->view, o->reveal, colour_allowed(), seed);
  s->view_started = true;
  const bool played =
      play(&s->view, &s->game, o->replay_path ? &s->replay : nullptr, s->record, o->record_path);
  destroy_screen();
  terminal_unguard();
  if (!played) {
    snprintf(error, size, "out of memory");
    return false;
  }
  s->played = true;
  return o->replay_path || keep_score(&s->game, seed, s->scores, error, size);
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
  else if (ok)
    ok = run(&o, &s, error, sizeof error);

  if (s.view_started)
    view_free(&s.view);
  if (s.game_started)
    game_end(&s.game);
  recording_free(&s.replay);
  if (s.record && !s.played) {
    recording_close(s.record); /* play never began: the lines written so far stay */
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
  return ok ? EXIT_SUCCESS : fail(error);
}
