/*
 * The command line: every argument is matched whole; a number is plain
 * decimal digits, so "-1", "+3", "1e3" and "12abc" are refused rather than
 * read as something else. An argument quoted in an error is escaped, so the
 * error stays one line whatever the argument holds.
 */
#include "options.h"

#include <cstdio>
#include <cstring>

#include "game_rules.h"
#include "shown_text.h"
#include "text_field.h"

const char *const USAGE =
    "Usage: qovarn [options]\n"
    "Kill every monster on the level: step onto a monster to kill it; one that\n"
    "steps onto you ends the game. Each moves at its own speed, yours is 10.\n"
    "Keys: y k u h l b j n, the arrows or the keypad move; Y K U H L B J N or\n"
    "Shift with them run; . 5 or space rest, R rests until a monster shows; < and\n"
    "> take a staircase; x or ; describes the monsters in sight; ? shows help;\n"
    "Ctrl-P the last messages; Ctrl-L paints the screen afresh; Q then y quits;\n"
    "S saves the game and quits, and qovarn alone then resumes it. You see what\n"
    "lies in your sight and remember what you saw.\n"
    "A replay, a page and a saved game keep the rules their game was played\n"
    "under. A game's score counts its kills, no more than full levels hold, and\n"
    "its depth; a win scores above every loss as deep; see --scores.\n"
    "\n"
    "  --seed N        seed the game with N, 0 to 4294967295 (default: the clock)\n"
    "  --monsters N    put N monsters on each level, 0 to 1000 (default 10)\n"
    "  --load          play the level saved in $HOME/.qovarn/dungeon\n"
    "  --save          save the level to $HOME/.qovarn/dungeon before play\n"
    "  --record FILE   write the seed and every key of the game to FILE, a new file\n"
    "  --overwrite     let --record replace a FILE that exists\n"
    "  --replay FILE   play a recorded game back on the screen: space pauses,\n"
    "                  . or Right plays one key while paused, + and - go faster\n"
    "                  and slower, Q stops\n"
    "  --export-html FILE PAGE\n"
    "                  write the recorded game FILE as the web page PAGE, which\n"
    "                  plays it back and plays on from any of its screens\n"
    "  --web-page FILE write a web page that plays a new game in any browser,\n"
    "                  offline, as FILE\n"
    "  --reveal        draw the whole level and every monster, seen or not\n"
    "  --light, --dark draw for a light or a dark terminal background (default:\n"
    "                  what the terminal answers, else COLORFGBG, else both)\n"
    "  --scores        print the best games from $HOME/.qovarn/scores and exit\n"
    "  --check         resume the saved game only once its keys, played from the\n"
    "                  start, lead to the state it was saved in\n"
    "  --discard       remove the saved game, $HOME/.qovarn/game, and exit\n"
    "  -h, --help      print this help and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "A value follows its option as the next word or after '=' (--seed=5).\n";

static_assert(MAX_MONSTERS == 1000 && DEFAULT_MONSTERS == 10, "USAGE states both");

/* Whether a word reads as an option rather than as a value: "--" and
 * anything, or "-" and a letter. "-" alone and "-1" are values. */
static bool is_option_like(const char *word)
{
  return word[0] == '-' && (word[1] == '-' || (word[1] >= 'a' && word[1] <= 'z') ||
                            (word[1] >= 'A' && word[1] <= 'Z'));
}

/* One argument as read: the option it names and the value attached to it
 * after '=' (the GNU form, "--seed=5"), if any. */
typedef struct argument {
  char name[24];        /* the option, or as much of the argument as fits */
  const char *attached; /* after the '='; null when there is none */
} argument_t;

static argument_t read_argument(const char *word)
{
  argument_t a = {.name = {}, .attached = nullptr};
  const char *equals = strncmp(word, "--", 2) == 0 ? strchr(word, '=') : nullptr;
  const size_t length = equals ? static_cast<size_t>(equals - word) : strlen(word);
  if (length < sizeof a.name) {
    memcpy(a.name, word, length);
    a.attached = equals ? equals + 1 : nullptr;
  }
  return a;
}

/* The value of the option a, argv[*i]: its attached value, else the next
 * word, which *i then steps onto. Null, with error set, when there is
 * none, or when the next word is an option itself. */
static const char *option_value(const argument_t *a, int argc, char *argv[], int *i, char *error,
                                size_t size)
{
  if (a->attached)
    return a->attached;
  if (*i + 1 >= argc || is_option_like(argv[*i + 1])) {
    snprintf(error, size, "%s needs a value (see --help)", a->name);
    return nullptr;
  }
  return argv[++*i];
}

static bool number_option(const argument_t *a, int argc, char *argv[], int *i, uint32_t max,
                          uint32_t *value, char *error, size_t size)
{
  const char *text = option_value(a, argc, argv, i, error, size);
  if (!text)
    return false;
  if (!parse_decimal(text, max, value)) {
    snprintf(error, size, "%s wants a number from 0 to %u, not \"%s\"", a->name, max,
             shown_text(text));
    return false;
  }
  return true;
}

/* --export-html's recording (attached or the next word) and page (the
 * word after); false, with error set, unless both are there. */
static bool export_option(const argument_t *a, int argc, char *argv[], int *i, options_t *o,
                          char *error, size_t size)
{
  const int words = a->attached ? 1 : 2;
  bool given = *i + words < argc;
  for (int w = 1; given && w <= words; w++)
    given = !is_option_like(argv[*i + w]);
  if (!given) {
    snprintf(error, size, "%s needs a recording and a page to write (see --help)", a->name);
    return false;
  }
  o->export_path = a->attached ? a->attached : argv[*i + 1];
  o->page_path = argv[*i + words];
  *i += words;
  return true;
}

/* The options that shape a new game, the first given. */
static const char *game_option(const options_t *o)
{
  return o->seed_given       ? "--seed"
         : o->monsters_given ? "--monsters"
         : o->load           ? "--load"
         : o->save           ? "--save"
         : o->record_path    ? "--record"
                             : nullptr;
}

const char *options_new_game(const options_t *o)
{
  const char *option = game_option(o);
  return option ? option : o->replay_path ? "--replay" : nullptr;
}

/* An option that takes the game from a recording refuses every option
 * that would start or keep a game of its own. */
static bool check_from_recording(const options_t *o, const char *option, char *error, size_t size)
{
  const char *clash = game_option(o);
  if (!clash && o->replay_path && o->export_path)
    clash = "--replay";
  if (!clash)
    return true;
  snprintf(error, size, "%s takes the game from its file and refuses %s", option, clash);
  return false;
}

/* The actions the command line names, each asked for or not; which one
 * is done is chosen once all are read. */
typedef bool actions_given_t[ACTION_VERSION + 1];

static bool check_discard(const options_t *o, char *error, size_t size)
{
  const char *clash = options_new_game(o);
  if (!clash)
    return true;
  snprintf(error, size, "--discard only removes the saved game and refuses %s", clash);
  return false;
}

/* --check goes with a saved game's resuming alone: a game it starts, a
 * replay or a page, or --discard, is none. */
static bool check_check(const options_t *o, const actions_given_t given, char *error, size_t size)
{
  const char *clash = options_new_game(o);
  if (!clash)
    clash = o->export_path          ? "--export-html"
            : o->web_page_path      ? "--web-page"
            : given[ACTION_DISCARD] ? "--discard"
                                    : nullptr;
  if (!clash)
    return true;
  snprintf(error, size, "--check checks the saved game as it resumes and refuses %s", clash);
  return false;
}

/* The page that plays starts a game of its own, in the browser. */
static bool check_web_page(const options_t *o, char *error, size_t size)
{
  const char *clash = options_new_game(o);
  if (!clash)
    clash = o->export_path ? "--export-html" : o->reveal ? "--reveal" : nullptr;
  if (!clash)
    return true;
  snprintf(error, size, "--web-page writes a page whose game starts in the browser and refuses %s",
           clash);
  return false;
}

/* The options that only switch something on: the field of o each sets,
 * or, when it has none, the action it asks for. */
struct flag_option {
  const char *name;
  bool options_t::*field;
  action_t action;
};
static constexpr flag_option FLAGS[] = {
    {"--help", nullptr, ACTION_HELP},
    {"-h", nullptr, ACTION_HELP},
    {"--version", nullptr, ACTION_VERSION},
    {"--scores", nullptr, ACTION_SCORES},
    {"--reveal", &options_t::reveal, ACTION_RESUME},
    {"--discard", nullptr, ACTION_DISCARD},
    {"--load", &options_t::load, ACTION_RESUME},
    {"--save", &options_t::save, ACTION_RESUME},
    {"--check", nullptr, ACTION_CHECK},
    {"--overwrite", &options_t::overwrite, ACTION_RESUME},
};

/* What the flag a sets, in o or in given; null when a is no flag. */
static bool *flag_named(options_t *o, actions_given_t given, const char *a)
{
  for (const flag_option &f : FLAGS) {
    if (strcmp(a, f.name) == 0)
      return f.field ? &(o->*f.field) : &given[f.action];
  }
  return nullptr;
}

/* The action done of those given, the first in this order. */
static constexpr action_t ACTION_ORDER[] = {ACTION_HELP,    ACTION_VERSION,  ACTION_SCORES,
                                            ACTION_DISCARD, ACTION_WEB_PAGE, ACTION_PAGE,
                                            ACTION_REPLAY,  ACTION_CHECK,    ACTION_PLAY};

static action_t chosen_action(const actions_given_t given)
{
  for (const action_t a : ACTION_ORDER) {
    if (given[a])
      return a;
  }
  return ACTION_RESUME;
}

/* Reads the option that takes a value at argv[*i] into o; false, with
 * error set, when it is none such or its value is refused. */
static bool value_option(const argument_t *a, int argc, char *argv[], int *i, options_t *o,
                         char *error, size_t size)
{
  if (strcmp(a->name, "--seed") == 0) {
    o->seed_given = number_option(a, argc, argv, i, UINT32_MAX, &o->seed, error, size);
    return o->seed_given;
  }
  if (strcmp(a->name, "--monsters") == 0) {
    o->monsters_given = number_option(a, argc, argv, i, MAX_MONSTERS, &o->monsters, error, size);
    return o->monsters_given;
  }
  if (strcmp(a->name, "--record") == 0) {
    o->record_path = option_value(a, argc, argv, i, error, size);
    return o->record_path != nullptr;
  }
  if (strcmp(a->name, "--replay") == 0) {
    o->replay_path = option_value(a, argc, argv, i, error, size);
    return o->replay_path != nullptr;
  }
  if (strcmp(a->name, "--export-html") == 0)
    return export_option(a, argc, argv, i, o, error, size);
  if (strcmp(a->name, "--web-page") == 0) {
    o->web_page_path = option_value(a, argc, argv, i, error, size);
    return o->web_page_path != nullptr;
  }
  snprintf(error, size, "unknown option \"%s\" (see --help)", shown_text(argv[*i]));
  return false;
}

bool parse_options(int argc, char *argv[], options_t *o, char *error, size_t size)
{
  *o = {};
  o->monsters = DEFAULT_MONSTERS;
  actions_given_t given = {};
  for (int i = 1; i < argc; i++) {
    const argument_t a = read_argument(argv[i]);
    bool *flag = flag_named(o, given, a.name);
    const bool shade = strcmp(a.name, "--light") == 0 || strcmp(a.name, "--dark") == 0;
    if ((flag || shade) && a.attached) {
      snprintf(error, size, "%s takes no value (see --help)", a.name);
      return false;
    }
    if (flag) {
      *flag = true;
    } else if (shade) {
      o->background = a.name[2] == 'l' ? BACKGROUND_GIVEN_LIGHT : BACKGROUND_GIVEN_DARK;
    } else if (!value_option(&a, argc, argv, &i, o, error, size)) {
      return false;
    }
  }
  if (o->overwrite && !o->record_path) {
    snprintf(error, size, "--overwrite only goes with --record (see --help)");
    return false;
  }
  if (o->web_page_path && !check_web_page(o, error, size))
    return false;
  if (given[ACTION_DISCARD] && !check_discard(o, error, size))
    return false;
  if (given[ACTION_CHECK] && !check_check(o, given, error, size))
    return false;
  if (o->export_path && !check_from_recording(o, "--export-html", error, size))
    return false;
  if (!o->export_path && o->replay_path && !check_from_recording(o, "--replay", error, size))
    return false;
  given[ACTION_WEB_PAGE] = o->web_page_path != nullptr;
  given[ACTION_PAGE] = o->export_path != nullptr;
  given[ACTION_REPLAY] = o->replay_path != nullptr;
  given[ACTION_PLAY] = game_option(o) != nullptr;
  o->action = chosen_action(given);
  return true;
}
