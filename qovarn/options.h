#ifndef OPTIONS_H
#define OPTIONS_H

/*
 * The game's command line.
 */

#include <cstddef>

#include "util.h"

/* The one thing a run does; when the command line names several, the
 * first of help, version, scores, discard, the page that plays, page,
 * replay and check. */
typedef enum action {
  ACTION_RESUME,   /* the saved game, or a new game when none waits */
  ACTION_PLAY,     /* a new game, as the options shape it */
  ACTION_CHECK,    /* the saved game, once its keys are seen to lead to its state */
  ACTION_REPLAY,   /* the recording replay_path played back on the screen */
  ACTION_PAGE,     /* the recording export_path made the web page page_path */
  ACTION_WEB_PAGE, /* the page that plays a new game written to web_page_path */
  ACTION_SCORES,   /* print the scores table */
  ACTION_DISCARD,  /* remove the saved game */
  ACTION_HELP,     /* print the usage */
  ACTION_VERSION   /* print the version */
} action_t;

/* The terminal's background as the command line gives it. */
typedef enum background_choice {
  BACKGROUND_DETECTED,    /* neither given: what the terminal answers, else COLORFGBG */
  BACKGROUND_GIVEN_LIGHT, /* --light, the later of it and --dark */
  BACKGROUND_GIVEN_DARK   /* --dark, the later of it and --light */
} background_choice_t;

/* What the command line asks for; the paths point into argv. */
typedef struct options {
  action_t action;
  bool load;
  bool save;
  bool reveal;     /* draw the whole level, not only what the player has seen */
  bool overwrite;  /* --record may replace a file that exists */
  bool seed_given; /* else the clock seeds the game */
  uint32_t seed;
  uint32_t monsters; /* DEFAULT_MONSTERS unless given */
  bool monsters_given;
  const char *record_path;   /* null when not recording */
  const char *replay_path;   /* null when not replaying */
  const char *export_path;   /* the recording to make a web page of; null when none */
  const char *page_path;     /* where that page goes */
  const char *web_page_path; /* where the page that plays a new game goes; null when none */
  background_choice_t background;
} options_t;

QOVARN_BEGIN_C

/* Reads argv[1] to argv[argc - 1] into o. Options: --seed N, --monsters N,
 * --load, --save, --record FILE, --overwrite (only with --record),
 * --replay FILE, --export-html FILE PAGE, --web-page FILE, --reveal, --light, --dark,
 * --scores, --check, --discard, --help (or -h), --version; a later repeat
 * wins, and so does the later of --light and --dark. A value is the next
 * word, unless that reads as an option ("--" or "-" and a letter), or
 * follows "=" in the same argument ("--seed=5", "--export-html=FILE
 * PAGE"); a flag refuses one. --replay and --export-html take the seed,
 * the monsters and the
 * level from their file, so they refuse --seed, --monsters, --load, --save
 * and --record, and each other; --web-page, whose game is the page's, refuses
 * those and --replay, --export-html and --reveal; --discard refuses every option that
 * options_new_game names, and --check those and --export-html, --web-page
 * and --discard. On a bad argument returns false and writes one line (no
 * "Error: ", no newline) into error. */
bool parse_options(int argc, char *argv[], options_t *o, char *error, size_t size);

/* The first option in o that would start a game other than a saved one
 * (say "--seed"), or null when there is none. */
const char *options_new_game(const options_t *o);

/* The usage text of --help. */
extern const char *const USAGE;

QOVARN_END_C

#endif /* OPTIONS_H */
