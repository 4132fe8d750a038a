/*
 * The terminal and the play layer agree: games are played key by key
 * through the play layer, each step drawn by the terminal's front end on
 * a curses screen that writes to no terminal, and after every step the
 * cells curses shows are the cells the play layer composed, character and
 * look. The games: recorded ones of the first rules (won, lost, quit),
 * games of the latest rules found by seed (won and lost, with runs), the
 * help, look and history screens with the history paged, the quit
 * question, a replay steered by its pace keys, the death board and both
 * end screens; on a dark and a light background, with colour, without it
 * (NO_COLOR) and on a terminal that has none, revealed and not.
 */
#include "curses_screen.h"
#include "keys.h"
#include "play.h"
#include "recording.h"
#include "terminal_play.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "seed_search.h"

#include <curses.h> /* last: its macros break headers included after it */

namespace {

std::string describe(const screen_cell_t &c)
{
  std::ostringstream s;
  s << "'" << c.ch << "' attrs " << int(c.attrs) << " fg " << c.fg << " bg " << c.bg;
  return s.str();
}

/* Empty when the terminal's screen is the play layer's, else where they
 * first part. */
std::string parting(const play_screen_t &composed)
{
  play_screen_t shown;
  curses_screen_read(&shown);
  for (int y = 0; y < PLAY_ROWS; y++) {
    for (int x = 0; x < PLAY_COLUMNS; x++) {
      if (!cell_equal(&composed.cells[y][x], &shown.cells[y][x]))
        return "row " + std::to_string(y) + ", column " + std::to_string(x) + ": composed " +
               describe(composed.cells[y][x]) + ", curses shows " + describe(shown.cells[y][x]);
    }
  }
  return "";
}

/* How a game is shown. */
struct Look {
  const char *term;
  bool colour; /* false: as under NO_COLOR */
  background_t background;
  bool reveal;
};

/* A game to play: its start and its keys, typed by a player (the quit
 * key followed by the answer that quits) or, replayed, as recorded, with
 * the keys typed to steer the replay. */
struct Game {
  std::string name;
  uint32_t rules;
  uint32_t seed;
  uint32_t monsters;
  std::vector<int> keys;     /* as typed */
  std::vector<int> recorded; /* as a recording holds them */
  bool replay = false;
  std::vector<int> typed; /* during a replay, one each time a key is due */
};

/* keys as a player types them: "Really quit?" answered yes. */
std::vector<int> as_typed(const std::vector<int> &keys)
{
  std::vector<int> typed;
  for (int key : keys) {
    typed.push_back(key);
    if (key == QUIT_KEY)
      typed.push_back(CONFIRM_KEY);
  }
  return typed;
}

/* The step drawn on the terminal, then the two screens compared. */
void expect_agreement(play_t *p, const std::string &where)
{
  terminal_play_draw(p);
  const std::string parted = parting(p->screen);
  ASSERT_EQ(parted, "") << where;
}

/* Plays g shown as look, comparing the screens after every step, to the
 * end of what it shows. */
void play_and_compare(const Game &g, const Look &look)
{
  SCOPED_TRACE(g.name + " on " + look.term + (look.colour ? "" : ", no colour") +
               (look.background == BACKGROUND_LIGHT ? ", light" : ", dark") +
               (look.reveal ? ", revealed" : ""));
  ASSERT_TRUE(curses_screen_open(look.term));
  static play_t p; /* static: a game's play is too big for the stack to spare */
  ASSERT_TRUE(play_start(&p, g.rules, g.seed, g.monsters, false, nullptr, look.reveal));
  terminal_play_looks(&p, look.colour, look.background);
  play_keep_draws(&p);
  int64_t now = 1000;
  recording_t r = {};
  std::vector<int32_t> recorded(g.recorded.begin(), g.recorded.end());
  const std::vector<int> &keys = g.keys;
  if (g.replay) {
    r = {.version = 3,
         .rules = g.rules,
         .seed = g.seed,
         .monsters = g.monsters,
         .load = false,
         .has_digest = false,
         .digest = 0,
         .finished = false,
         .keys = recorded.data(),
         .key_count = static_cast<uint32_t>(recorded.size())};
    play_replay(&p, &r, "game.rec");
  }
  play_show(&p);
  expect_agreement(&p, "the first screen");
  size_t typed = 0;
  for (int step = 0; step < 10000 && p.mode != PLAY_FINISHED && !testing::Test::HasFatalFailure();
       step++) {
    now += 700; /* past any pause or quiet spell */
    std::string where = "step " + std::to_string(step);
    if (p.mode == PLAY_REPLAYING && typed < g.typed.size()) {
      where += ", typed " + std::to_string(g.typed[typed]);
      play_key(&p, g.typed[typed++], now);
    } else if (!g.replay && typed < keys.size()) {
      where += ", key " + std::to_string(keys[typed]);
      play_key(&p, keys[typed++], now);
    } else if (play_wait_ms(&p, now) >= 0) {
      play_time(&p, now);
    } else if (p.mode != PLAY_GAME) {
      play_key(&p, ' ', now);
    } else {
      break; /* its keys ran out with the game still on */
    }
    expect_agreement(&p, where);
  }
  play_free(&p);
  curses_screen_close();
}

/* The keys of the recording in tests/old_games named name. */
std::vector<int> recorded_keys(const char *name, uint32_t *seed, uint32_t *monsters)
{
  const std::string path = std::string(QOVARN_SOURCE_DIR) + "/tests/old_games/" + name;
  recording_t r;
  char error[512];
  EXPECT_TRUE(recording_read(path.c_str(), &r, error, sizeof error)) << error;
  std::vector<int> keys(r.keys, r.keys + r.key_count);
  *seed = r.seed;
  *monsters = r.monsters;
  recording_free(&r);
  return keys;
}

Game old_game(const char *name)
{
  Game g{.name = name,
         .rules = RULES_FIRST,
         .seed = 0,
         .monsters = 0,
         .keys = {},
         .recorded = {},
         .replay = false,
         .typed = {}};
  g.recorded = recorded_keys(name, &g.seed, &g.monsters);
  g.keys = as_typed(g.recorded);
  return g;
}

/* The key of the move to the monster beside the player, or a rest. */
int key_to_neighbour(const game_t &g)
{
  static constexpr int KEYS[3][3] = {{'y', 'k', 'u'}, {'h', '.', 'l'}, {'b', 'j', 'n'}};
  for (int dy = -1; dy <= 1; dy++) {
    for (int dx = -1; dx <= 1; dx++) {
      const character_t *c = g.d.characters[g.pc.pos.y + dy][g.pc.pos.x + dx];
      if (c && !c->player)
        return KEYS[dy + 1][dx + 1];
    }
  }
  return '.';
}

/* A game of one monster under rules that ends as want: the player waits
 * for the monster and steps onto it once it is beside him, after a run
 * and a look about. */
std::optional<Game> one_monster_game(uint32_t rules, game_state_t want)
{
  return first_seed([&](uint32_t seed) -> std::optional<Game> {
    game_t g;
    if (!game_start_as(&g, rules, seed, 1, false, nullptr))
      return std::nullopt;
    std::vector<int> keys = {'L', 'H', 'J', 'K', 'x'};
    for (int key : keys)
      game_command(&g, command_for_key(key));
    while (g.state == GAME_PLAYING && keys.size() < 400) {
      keys.push_back(key_to_neighbour(g));
      game_command(&g, command_for_key(keys.back()));
    }
    const bool found = g.state == want;
    game_end(&g);
    if (!found)
      return std::nullopt;
    return Game{.name = "seed " + std::to_string(seed),
                .rules = rules,
                .seed = seed,
                .monsters = 1,
                .keys = keys,
                .recorded = keys,
                .replay = false,
                .typed = {}};
  });
}

/* The screen keys: help, a look, the history paged both ways past its
 * ends after enough messages to fill more than a page, and the quit
 * question answered no. */
std::vector<int> screen_keys()
{
  std::vector<int> keys = {HELP_KEY, 'a', LOOK_KEY, 'b', QUIT_KEY, 'n', '!'};
  for (int i = 0; i < 30; i++) {
    keys.push_back('<');
    keys.push_back('>');
  }
  for (int key : {HISTORY_KEY, int('k'), KEY_UP, KEY_PPAGE, int('j'), KEY_DOWN, KEY_NPAGE, int('j'),
                  int('q')})
    keys.push_back(key);
  return keys;
}

TEST(ScreenAgreement, TheTerminalShowsTheCellsThePlayLayerComposed)
{
  std::vector<Game> games = {old_game("v2-stairs9.rec"), old_game("v1-s99.rec"),
                             old_game("v2-s17.rec")};
  for (game_state_t want : {GAME_WON, GAME_LOST}) {
    const std::optional<Game> found = one_monster_game(RULES_LATEST, want);
    ASSERT_TRUE(found) << "no game of the latest rules ends as wanted";
    games.push_back(*found);
  }
  /* The screen keys in a game of each rules, before its own keys. */
  for (size_t i : {size_t{1}, games.size() - 1}) {
    Game g = games[i];
    g.name += " with the screen keys";
    std::vector<int> keys = screen_keys();
    keys.insert(keys.end(), g.keys.begin(), g.keys.end());
    g.keys = keys;
    games.push_back(g);
  }
  /* A replay of a game lost, steered: faster, paused, stepped, slower. */
  Game replay = games[2];
  replay.name += " replayed";
  replay.replay = true;
  replay.typed = {'+', ' ', '.', '-', ' '};
  games.push_back(replay);
  Game won_replay = games[0];
  won_replay.name += " replayed";
  won_replay.replay = true;
  won_replay.typed = {'-', '-', '-', '-', '+', '+', '+', '+', '+', '+', '+', '+'};
  games.push_back(won_replay);

  const Look looks[] = {
      {"xterm-256color", true, BACKGROUND_DARK, false},
      {"xterm-256color", true, BACKGROUND_LIGHT, true},
      {"xterm", true, BACKGROUND_LIGHT, false},
      {"xterm-256color", false, BACKGROUND_DARK, false},
      {"vt100", true, BACKGROUND_DARK, true},
  };
  for (const Look &look : looks) {
    for (const Game &g : games) {
      play_and_compare(g, look);
      if (testing::Test::HasFatalFailure())
        return;
    }
  }
}

TEST(ScreenAgreement, ACursesScreenIsReadAsTheLastRefreshShowedIt)
{
  ASSERT_TRUE(curses_screen_open("xterm-256color"));
  start_color();
  use_default_colors();
  init_pair(1, COLOR_RED, COLOR_BLUE);
  init_pair(2, COLOR_GREEN, -1);
  mvwaddch(stdscr, 3, 5, 'x' | COLOR_PAIR(1) | A_BOLD);
  mvwaddch(stdscr, 0, 0, 'a' | A_DIM | A_REVERSE);
  mvwaddch(stdscr, 23, 79, 'z' | COLOR_PAIR(2) | A_UNDERLINE);
  play_screen_t before;
  curses_screen_read(&before);
  wrefresh(stdscr);
  play_screen_t after;
  curses_screen_read(&after);
  curses_screen_close();

  const screen_cell_t blank = {
      .ch = ' ', .attrs = 0, .fg = CELL_DEFAULT_COLOUR, .bg = CELL_DEFAULT_COLOUR};
  EXPECT_TRUE(cell_equal(&before.cells[3][5], &blank)) << "drawn but not yet refreshed";
  const screen_cell_t x = {.ch = 'x', .attrs = CELL_BOLD, .fg = COLOR_RED, .bg = COLOR_BLUE};
  const screen_cell_t a = {.ch = 'a', .attrs = CELL_DIM | CELL_REVERSE, .fg = -1, .bg = -1};
  const screen_cell_t z = {.ch = 'z', .attrs = CELL_UNDERLINE, .fg = COLOR_GREEN, .bg = -1};
  EXPECT_TRUE(cell_equal(&after.cells[3][5], &x)) << describe(after.cells[3][5]);
  EXPECT_TRUE(cell_equal(&after.cells[0][0], &a)) << describe(after.cells[0][0]);
  EXPECT_TRUE(cell_equal(&after.cells[23][79], &z)) << describe(after.cells[23][79]);
  EXPECT_TRUE(cell_equal(&after.cells[10][10], &blank));
}

} // namespace
