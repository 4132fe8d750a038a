/*
 * qovarn, the game. main reads the command line and dispatches: the usage,
 * the version, the scores table, the saved game discarded, a recording
 * made a web page (with no terminal, see html_export), or a game on the
 * terminal (see session); then it turns the outcome into the exit status.
 *
 * Exit status: 0 when a game was played, saved or replayed, a page written
 * or a saved game discarded; 1 on a bad command line, terminal, recording,
 * HOME or file in the way, a score, recording, saved game or page that
 * could not be written, or standard output that could not take what was
 * printed (every failure is told, one line each); 255 when the save file
 * cannot be opened (its module ends the program).
 * SIGHUP, SIGINT, SIGQUIT and SIGTERM end the program as killed by that
 * signal, once the terminal is given back.
 */
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "home_file.h"
#include "html_export.h"
#include "options.h"
#include "play_lock.h"
#include "recording.h"
#include "report.h"
#include "saved_game.h"
#include "scores.h"
#include "session.h"
#include "shown_text.h"
#include "terminal.h"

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

/* qovarn --discard; false, with error set, when there is no saved game, it
 * is being played, or it cannot be removed. */
static bool discard_saved_game(char *error, size_t size)
{
  char path[PATH_MAX];
  if (!saved_game_path(path, sizeof path, error, size))
    return false;
  saved_game_file_t there;
  const bool ready = home_file_dir_ready(false, error, size);
  if (!ready && error[0] != '\0')
    return false;
  if (!ready || (!saved_game_file_at(path, &there) && errno == ENOENT)) {
    snprintf(error, size, "there is no saved game in %s", shown_text(path));
    return false;
  }
  play_lock_t lock;
  if (!play_lock_take(&lock, path, error, size))
    return false;
  const bool removed = saved_game_remove(path, nullptr, error, size);
  play_lock_release(&lock);
  if (removed)
    printf("The saved game %s is removed.\n", shown_text(path));
  return removed;
}

/* qovarn --export-html FILE PAGE: needs no terminal at all. */
static bool write_page(const options_t *o, char *error, size_t size)
{
  recording_t r = {};
  const bool written = recording_read(o->export_path, &r, error, size) &&
                       export_html(&r, o->export_path, o->page_path, o->reveal, error, size);
  recording_free(&r);
  return written;
}

/* Does what o asks for; what failed goes into failed. */
static void run(const options_t *o, session_failures_t *failed)
{
  char error[ERROR_SIZE];
  bool ok = true;
  switch (o->action) {
  case ACTION_HELP:
    fputs(USAGE, stdout);
    break;
  case ACTION_VERSION:
    printf("qovarn %s\n", QOVARN_VERSION);
    break;
  case ACTION_SCORES:
    ok = print_scores(error, sizeof error);
    break;
  case ACTION_DISCARD:
    ok = discard_saved_game(error, sizeof error);
    break;
  case ACTION_WEB_PAGE:
    ok = export_game_page(o->web_page_path, error, sizeof error);
    break;
  case ACTION_PAGE:
    ok = write_page(o, error, sizeof error);
    break;
  case ACTION_RESUME:
  case ACTION_PLAY:
  case ACTION_CHECK:
  case ACTION_REPLAY:
    session_play(o, failed);
    break;
  }
  if (!ok)
    session_failure_add(failed, error);
}

int main(int argc, char *argv[])
{
  /* A file size limit makes a write fail (EFBIG) as a full disk does,
   * rather than end the program with the terminal left raw. */
  signal(SIGXFSZ, SIG_IGN);
  char error[ERROR_SIZE];
  session_failures_t failed = {};
  options_t o;
  if (parse_options(argc, argv, &o, error, sizeof error))
    run(&o, &failed);
  else
    session_failure_add(&failed, error);
  /* Whatever went to standard output (the usage, the version, the scores)
   * must have reached it. */
  const int unwritten = failed.count == 0 ? close_standard_output() : 0;
  if (unwritten != 0) {
    snprintf(error, sizeof error, "Cannot write to standard output: %s", strerror(unwritten));
    session_failure_add(&failed, error);
  }
  for (int i = 0; i < failed.count; i++)
    fprintf(stderr, "Error: %s\n", failed.text[i]);
  /* After a signal the program ends as the signal would have ended it;
   * its handling is back as it was when the program started. */
  if (const int signal = terminal_stopping_signal())
    raise(signal);
  return failed.count == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
