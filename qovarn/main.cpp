/*
 * qovarn, the game. main reads the command line and dispatches: the usage,
 * the version, the scores table, the saved game discarded, a recording
 * made a web page (with no terminal, see html_export), or a game on the
 * terminal (see session); then it turns the outcome into the exit status.
 *
 * Exit status: 0 when a game was played, saved or replayed, a page written
 * or a saved game discarded; 1 on a bad command line, terminal or
 * recording, a score, recording, saved game or page that could not be
 * written, or standard output that could not take what was printed; 255
 * when the save file cannot be opened (its module ends the program).
 * SIGHUP, SIGINT, SIGQUIT and SIGTERM end the program as killed by that
 * signal, once the terminal is given back.
 */
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "html_export.h"
#include "options.h"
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

/* qovarn --discard; false, with error set, when there is no saved game or
 * it cannot be removed. */
static bool discard_saved_game(char *error, size_t size)
{
  char path[PATH_MAX];
  if (!saved_game_path(path, sizeof path, error, size))
    return false;
  if (access(path, F_OK) != 0 && errno == ENOENT) {
    snprintf(error, size, "there is no saved game in %s", shown_text(path));
    return false;
  }
  if (!saved_game_remove(path, error, size))
    return false;
  printf("The saved game %s is removed.\n", shown_text(path));
  return true;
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

/* Does what o asks for; false, with error set, when it failed. */
static bool run(const options_t *o, char *error, size_t size)
{
  if (o->help) {
    fputs(USAGE, stdout);
    return true;
  }
  if (o->version) {
    printf("qovarn %s\n", QOVARN_VERSION);
    return true;
  }
  if (o->scores)
    return print_scores(error, size);
  if (o->discard)
    return discard_saved_game(error, size);
  if (o->export_path)
    return write_page(o, error, size);
  return session_play(o, error, size);
}

int main(int argc, char *argv[])
{
  char error[ERROR_SIZE];
  options_t o;
  bool ok = parse_options(argc, argv, &o, error, sizeof error) && run(&o, error, sizeof error);
  /* Whatever went to standard output (the usage, the version, the scores)
   * must have reached it. */
  const int unwritten = ok ? close_standard_output() : 0;
  if (unwritten != 0) {
    snprintf(error, sizeof error, "Cannot write to standard output: %s", strerror(unwritten));
    ok = false;
  }
  if (!ok)
    fprintf(stderr, "Error: %s\n", error);
  /* After a signal the program ends as the signal would have ended it;
   * its handling is back as it was when the program started. */
  if (const int signal = terminal_stopping_signal())
    raise(signal);
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
