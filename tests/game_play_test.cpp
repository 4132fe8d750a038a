/*
 * The game program end to end. In a real terminal (a tmux pane of its own,
 * 80 x 24 unless a test asks otherwise) it must show the level, the player
 * and the monsters exactly as the rules say after the same keys, end on
 * the win or lose screen, wait there for a key and give the terminal back
 * as it found it. Without a terminal, its refusals come before curses.
 *
 * The games are picked in process with the rules module: a seed whose
 * player dies while resting, a seed whose lone monster a simple chaser
 * catches. The program is then given the same seed and keys.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display_result.h"
#include "distance_map.h"
#include "draw_dungeon.h"
#include "game_level.h"
#include "game_rules.h"
#include "keys.h"
#include "monster_reach.h"
#include "qovarn_terminal.h"
#include "recording.h"
#include "run_program.h"
#include "seed_search.h"
#include "temp_dir.h"
#include "tmux_screen.h"
#include "watched_keys.h"
#include "xterm_palette.h"

#include <curses.h> /* the key codes only */

namespace {

/* What the map rows 1 to 21 of the screen must hold for the game g. */
Screen expected_map(game_t *g)
{
  Screen rows;
  for (int y = 0; y < MAP_HEIGHT; y++) {
    std::string row;
    for (int x = 0; x < MAP_WIDTH; x++)
      row += get_map_char(&g->d, y, x);
    rows.push_back(row);
  }
  return rows;
}

/* The last row: depth, turns and monsters on the left, the seed on the
 * right. */
std::string status_row(uint32_t depth, uint32_t turns, uint32_t monsters, uint32_t seed)
{
  std::string row = row_of("Depth " + std::to_string(depth) + "  Turn " + std::to_string(turns) +
                           "  Monsters " + std::to_string(monsters));
  const std::string right = "Seed " + std::to_string(seed);
  return row.replace(row.size() - right.size(), right.size(), right);
}

Screen map_of(const Screen &s)
{
  return Screen(s.begin() + 1, s.begin() + 1 + MAP_HEIGHT);
}

/* The end screen of banner: its rows, and on the last row the prompt
 * alone at column 29, as the win screen and the lose screen both show it;
 * nothing of the status line is left beside the lose screen's prompt. */
bool shows_banner(const Screen &s, const char *const *banner)
{
  for (int r = 0; r < 23; r++) {
    if (s[r] != banner[r])
      return false;
  }
  return s[23] == row_of(std::string(29, ' ') + "Press any key to exit.");
}

/* The 80 x 24 of a width x height screen where the game's screen stands,
 * at its centre; nothing when anything outside it is not blank. */
std::optional<Screen> centred(const Screen &s, int width, int height)
{
  const size_t top = static_cast<size_t>(height - SCREEN_HEIGHT) / 2;
  const size_t left = static_cast<size_t>(width - SCREEN_WIDTH) / 2;
  Screen inner;
  for (size_t y = 0; y < s.size(); y++) {
    const bool in = y >= top && y < top + SCREEN_HEIGHT;
    std::string outside = s[y];
    if (in) {
      inner.push_back(s[y].substr(left, SCREEN_WIDTH));
      outside.replace(left, SCREEN_WIDTH, SCREEN_WIDTH, ' ');
    }
    if (outside.find_first_not_of(' ') != std::string::npos)
      return std::nullopt;
  }
  return inner;
}

/* What the board of a game lost asks, once the keyboard is quiet, and the
 * board of a game won and the summary after either. */
const char *const DEATH_PROMPT = "Your killer is marked where you stood. Press a key to go on.";
const char *const PRESS_A_KEY = "Press a key to go on.";

/* The summary before the end screen: its prompt, indented as its rows. */
bool shows_summary(const Screen &s)
{
  return std::find(s.begin(), s.end(), row_of(std::string("    ") + PRESS_A_KEY)) != s.end();
}

/* The board of a game over waits for a key once the keyboard is quiet,
 * and the summary after it for another: gives each one, and waits for the
 * end screen of banner after them. */
Screen past_the_board(const TmuxScreen &t, const char *const *banner)
{
  const std::string prompt = row_of(banner == lose_string ? DEATH_PROMPT : PRESS_A_KEY);
  const Screen board =
      t.wait_for([&](const Screen &now) { return now[SCREEN_HEIGHT - 2] == prompt; });
  EXPECT_EQ(board[SCREEN_HEIGHT - 2], prompt) << show(board);
  t.send_keys({"Enter"});
  const Screen summary = t.wait_for(shows_summary);
  EXPECT_TRUE(shows_summary(summary)) << show(summary);
  t.send_keys({"Enter"});
  return t.wait_for([&](const Screen &now) { return shows_banner(now, banner); });
}

Screen past_the_death(const TmuxScreen &t)
{
  return past_the_board(t, lose_string);
}

/* Nothing of the game is left on the screen once it has ended. */
bool screen_given_back(const Screen &s)
{
  for (const std::string &row : s) {
    if (row.find("---------") != std::string::npos || row.find("*****") != std::string::npos)
      return false;
  }
  return true;
}

/* tmux's name for a key, and the curses code it arrives as. */
struct Key {
  std::string name;
  int code;
};

Key letter(char c)
{
  return {std::string(1, c), c};
}

/* Keys for the game from seed that rests until the player dies, if it
 * happens within the rests given, under the rules of version rules. */
std::vector<Key> rests_until_lost(uint32_t seed, uint32_t monsters, int most,
                                  uint32_t rules = RULES_LATEST)
{
  game_t g;
  EXPECT_TRUE(game_start_as(&g, rules, seed, monsters, false, nullptr));
  std::vector<Key> keys;
  while (g.state == GAME_PLAYING && static_cast<int>(keys.size()) < most) {
    keys.push_back(letter('.'));
    game_command(&g, COMMAND_REST);
  }
  const bool lost = g.state == GAME_LOST;
  game_end(&g);
  return lost ? keys : std::vector<Key>{};
}

/* The key that takes the player one step down the floor's distance map
 * towards target; rest when no step brings it nearer. */
char step_toward(game_t *g, position_t target)
{
  static const char move_keys[] = "yku"
                                  "h l"
                                  "bjn";
  static uint32_t dist[MAP_HEIGHT][MAP_WIDTH];
  dijkstra_from_pos(&g->d, dist, 1, target.x, target.y);
  char best = '.';
  uint32_t best_dist = dist[g->pc.pos.y][g->pc.pos.x];
  for (int dy = -1; dy <= 1; dy++) {
    for (int dx = -1; dx <= 1; dx++) {
      if (dist[g->pc.pos.y + dy][g->pc.pos.x + dx] < best_dist) {
        best_dist = dist[g->pc.pos.y + dy][g->pc.pos.x + dx];
        best = move_keys[(dy + 1) * 3 + dx + 1];
      }
    }
  }
  return best;
}

/* The first monster still standing, or null. */
const character_t *first_alive(const game_t &g)
{
  for (uint32_t i = 0; i < g.monster_count; i++) {
    if (g.monsters[i].alive)
      return &g.monsters[i];
  }
  return nullptr;
}

/* Keys for the game from seed in which the player walks down the distance
 * map to the nearest monster each turn, if that wins within most keys. */
std::vector<Key> chase_until_won(uint32_t seed, uint32_t monsters, int most)
{
  game_t g;
  EXPECT_TRUE(game_start(&g, seed, monsters, false));
  std::vector<Key> keys;
  while (g.state == GAME_PLAYING && static_cast<int>(keys.size()) < most) {
    const char key = step_toward(&g, first_alive(g)->pos);
    keys.push_back(letter(key));
    game_command(&g, command_for_key(key));
  }
  const bool won = g.state == GAME_WON;
  game_end(&g);
  return won ? keys : std::vector<Key>{};
}

/* A game found by a seed search: the first seed for which script gives
 * keys, and those keys; no keys when no seed does. */
struct Scripted {
  uint32_t seed = 0;
  std::vector<Key> keys;
};

template <typename Script>
Scripted first_scripted(Script script)
{
  return first_seed([&](uint32_t seed) -> std::optional<Scripted> {
           std::vector<Key> keys = script(seed);
           return keys.empty() ? std::nullopt : std::optional<Scripted>({seed, keys});
         })
      .value_or(Scripted{});
}

std::vector<std::string> names(const std::vector<Key> &keys)
{
  std::vector<std::string> n;
  for (const Key &k : keys)
    n.push_back(k.name);
  return n;
}

/* Types keys into the game of seed with monsters in t as a player who
 * watches the screen, so that none is typed ahead of a disturbance. */
void type_keys(const QovarnPane &t, uint32_t seed, uint32_t monsters, const std::vector<Key> &keys)
{
  game_t twin;
  ASSERT_TRUE(game_start(&twin, seed, monsters, false));
  std::vector<int> codes;
  for (const Key &k : keys)
    codes.push_back(k.code);
  type_watched(t, &twin, names(keys), codes);
  game_end(&twin);
}

TEST(Play, AScriptedGameShowsWhatTheRulesSayAndQuitsCleanly)
{
  constexpr uint32_t SEED = 20261;
  constexpr uint32_t MONSTERS = 6;
  game_t g;
  ASSERT_TRUE(game_start(&g, SEED, MONSTERS, false));
  TempDir dir;
  QovarnPane t(dir, "--seed " + std::to_string(SEED) + " --monsters " + std::to_string(MONSTERS) +
                        " --reveal");

  Screen s = t.wait_for(shows_map);
  ASSERT_TRUE(shows_map(s)) << show(s);
  EXPECT_EQ(s[0], row_of(told(g).text)) << show(s);
  EXPECT_EQ(map_of(s), expected_map(&g)) << show(s);
  EXPECT_EQ(s[g.pc.pos.y + 1][g.pc.pos.x], PC_SYMBOL);
  ASSERT_GT(g.monster_count, 0u);
  for (uint32_t i = 0; i < g.monster_count; i++)
    EXPECT_EQ(s[g.monsters[i].pos.y + 1][g.monsters[i].pos.x], g.monsters[i].symbol);

  /* Keys until four of them have moved the player, an arrow among them;
   * the blocked ones are sent too, since they change the message. */
  const std::vector<Key> candidates = {
      {"Right", KEY_RIGHT}, {"Left", KEY_LEFT}, letter('h'), letter('l'), letter('k'),
      letter('j'),          letter('y'),        letter('u'), letter('b'), letter('n')};
  std::vector<Key> sent;
  int moves = 0;
  for (const Key &k : candidates) {
    if (g.state != GAME_PLAYING || moves == 4)
      break;
    const position_t before = g.pc.pos;
    game_command(&g, command_for_key(k.code));
    sent.push_back(k);
    moves += g.pc.pos.x != before.x || g.pc.pos.y != before.y;
  }
  ASSERT_GT(moves, 0) << "the player cannot move at all";
  t.send_keys(names(sent));
  const Screen want = expected_map(&g);
  s = t.wait_for([&](const Screen &now) { return map_of(now) == want; });
  EXPECT_EQ(map_of(s), want) << "after " << sent.size() << " keys\n" << show(s);
  EXPECT_EQ(s[0], row_of(told(g).text)) << show(s);
  const bool over = g.state != GAME_PLAYING;
  game_end(&g);

  if (!over) {
    t.send_keys({"Q", "y"});
    EXPECT_EQ(t.wait_for_exit(), 0) << t.error_output();
    EXPECT_TRUE(t.settings_kept());
    s = t.capture();
    EXPECT_TRUE(screen_given_back(s)) << show(s);
    EXPECT_EQ(t.error_output(), "");
  }
}

TEST(Play, TheDeathIsShownMarkedUntilAKeyThenTheSummaryThenTheLoseScreenWaitsForOne)
{
  const Scripted game =
      first_scripted([](uint32_t seed) { return rests_until_lost(seed, 12, 30); });
  const uint32_t seed = game.seed;
  const std::vector<Key> &keys = game.keys;
  ASSERT_FALSE(keys.empty()) << "no seed lost within 30 rests";
  /* The killer, from the rules played in process. */
  game_t g;
  ASSERT_TRUE(game_start(&g, seed, 12, false));
  for (size_t i = 0; i < keys.size(); i++)
    game_command(&g, COMMAND_REST);
  ASSERT_EQ(g.state, GAME_LOST);
  char killer[MONSTER_WORDS_SIZE];
  monster_describe(g.events.pc_killer, true, killer, sizeof killer);
  const int32_t speed = g.events.pc_killer->speed;
  const std::string pace = monster_pace(speed);
  const uint32_t turns = g.player_turns;
  const uint32_t left = g.monsters_alive;
  const position_t g_died = g.d.player_pos;
  const char symbol = g.events.pc_killer->symbol;
  game_end(&g);
  killer[0] = static_cast<char>(toupper(killer[0]));
  /* The speed's number goes where the line has no room for it. */
  std::string death =
      std::string(killer) + " kills you: speed " + std::to_string(speed) + ", " + pace + ".";
  if (death.size() > SCREEN_WIDTH)
    death = std::string(killer) + " kills you: " + pace + ".";
  const std::string prompt = row_of(DEATH_PROMPT);
  const position_t died = g_died;

  /* On a larger terminal, at its centre, as every screen of the game. */
  TempDir dir;
  constexpr int WIDTH = 100;
  constexpr int HEIGHT = 30;
  QovarnPane t(dir, "--seed " + std::to_string(seed) + " --monsters 12", WIDTH, HEIGHT);
  const auto inner = [&](const Screen &now) {
    return centred(now, WIDTH, HEIGHT).value_or(Screen(SCREEN_HEIGHT, row_of("")));
  };
  ASSERT_TRUE(
      shows_map(inner(t.wait_for([&](const Screen &now) { return shows_map(inner(now)); }))));
  /* Keys typed past the fatal one are dropped by the quiet wait: the
   * board waits on for a key of its own. */
  std::vector<Key> typed = keys;
  typed.insert(typed.end(), {letter('.'), letter('.'), letter('l')});
  type_keys(t, seed, 12, typed);
  Screen s =
      inner(t.wait_for([&](const Screen &now) { return inner(now)[SCREEN_HEIGHT - 2] == prompt; }));
  ASSERT_EQ(s[SCREEN_HEIGHT - 2], prompt) << show(s);
  ASSERT_EQ(s[0], row_of(death)) << "seed " << seed << ", " << keys.size() << " rests\n" << show(s);
  EXPECT_TRUE(shows_map(s)) << show(s);
  EXPECT_EQ(s[SCREEN_HEIGHT - 1], status_row(1, turns, left, seed)) << show(s);
  /* The killer stands where the player died, marked: reversed and
   * underlined, as nothing else on the map. */
  const StyledScreen styled = t.capture_styled();
  const size_t top = (HEIGHT - SCREEN_HEIGHT) / 2;
  const size_t left_edge = (WIDTH - SCREEN_WIDTH) / 2;
  int marked = 0;
  for (int y = 1; y <= MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      const StyledCell &c =
          styled[top + static_cast<size_t>(y)][left_edge + static_cast<size_t>(x)];
      if (c.reverse && c.underline) {
        marked++;
        EXPECT_EQ(x, died.x);
        EXPECT_EQ(y - 1, died.y);
        EXPECT_EQ(c.ch, symbol);
      }
    }
  }
  EXPECT_EQ(marked, 1) << "cells marked on the board";
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_TRUE(screen_is(inner(t.capture()), s)) << "the board did not wait for a key";

  /* Then, before the lose screen, the summary and the score's rank. */
  t.send_keys({"Left"}); /* any key, an arrow too */
  s = inner(t.wait_for([&](const Screen &now) { return shows_summary(inner(now)); }));
  ASSERT_TRUE(shows_summary(s)) << show(s);
  /* The rows as one text, broken lines joined. */
  const std::string said = std::regex_replace(show(s), std::regex("\\s+"), " ");
  EXPECT_NE(said.find(std::string(killer) + " (speed " + std::to_string(speed)), std::string::npos)
      << show(s);
  EXPECT_TRUE(std::regex_search(said, std::regex("Score [0-9]+: rank 1 of the 1 game kept\\.")))
      << show(s);
  EXPECT_FALSE(shows_banner(s, lose_string));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(screen_is(inner(t.capture()), s)) << "the summary did not wait for a key";

  t.send_keys({"Left"});
  s = inner(t.wait_for([&](const Screen &now) { return shows_banner(inner(now), lose_string); }));
  ASSERT_TRUE(shows_banner(s, lose_string)) << show(s);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(t.has_ended()) << "the lose screen did not wait for a key";

  t.send_keys({"Left"});
  EXPECT_EQ(t.wait_for_exit(), 0) << t.error_output();
  EXPECT_TRUE(t.settings_kept());
  s = t.capture();
  EXPECT_TRUE(screen_given_back(s)) << show(s);
  /* The summary names the killer, as the board did, and the game's count. */
  const std::string summary = std::string(killer) + " (speed " + std::to_string(speed) + ", " +
                              pace + ") killed you: 0 kills in " + std::to_string(turns) + " turn" +
                              (turns == 1 ? "" : "s") + ", at depth 1.";
  EXPECT_NE(show(s).find(summary.substr(0, 60)), std::string::npos) << summary << "\n" << show(s);
}

TEST(Play, AWonGameIsHeldWithItsSummaryAndReplaysToTheWinScreen)
{
  const Scripted game = first_scripted([](uint32_t seed) { return chase_until_won(seed, 1, 25); });
  const uint32_t seed = game.seed;
  const std::vector<Key> &keys = game.keys;
  ASSERT_FALSE(keys.empty()) << "no seed won within 25 keys";

  TempDir dir;
  const std::string args = "--seed " + std::to_string(seed) + " --monsters 1";
  {
    QovarnPane t(dir, args + " --record game.rec");
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    type_keys(t, seed, 1, keys);
    /* Held as a death is: the last move, until a key; then the summary. */
    const Screen board =
        t.wait_for([](const Screen &now) { return now[SCREEN_HEIGHT - 2] == row_of(PRESS_A_KEY); });
    ASSERT_EQ(board[SCREEN_HEIGHT - 2], row_of(PRESS_A_KEY)) << show(board);
    EXPECT_NE(board[0].find("0 left"), std::string::npos) << show(board);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(screen_is(t.capture(), board)) << "the board of the win did not wait";
    t.send_keys({"Enter"});
    const Screen held = t.wait_for(shows_summary);
    ASSERT_TRUE(shows_summary(held)) << show(held);
    const std::string won = "You won: 1 kill in " + std::to_string(keys.size()) + " turn" +
                            (keys.size() == 1 ? "" : "s") + ", at depth 1.";
    EXPECT_NE(show(held).find(won), std::string::npos) << show(held);
    EXPECT_NE(show(held).find("rank 1 of the 1 game kept."), std::string::npos) << show(held);
    t.send_keys({"Enter"});
    const Screen s = t.wait_for([](const Screen &now) { return shows_banner(now, win_string); });
    ASSERT_TRUE(shows_banner(s, win_string)) << "seed " << seed << ", " << keys.size() << " keys\n"
                                             << show(s);
    t.send_keys({"Enter"});
    ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
    EXPECT_TRUE(t.settings_kept());
    const std::string summary = "You won: 1 kill in " + std::to_string(keys.size()) + " turn" +
                                (keys.size() == 1 ? "" : "s") + ", at depth 1.";
    const Screen after = t.capture();
    EXPECT_NE(std::find(after.begin(), after.end(), row_of(summary)), after.end()) << show(after);
  }

  recording_t r;
  char error[512];
  const std::string path = dir.path() + "/game.rec";
  ASSERT_TRUE(recording_read(path.c_str(), &r, error, sizeof error)) << error;
  EXPECT_EQ(r.seed, seed);
  EXPECT_EQ(r.monsters, 1u);
  std::vector<int> recorded(r.keys, r.keys + r.key_count);
  recording_free(&r);
  std::vector<int> typed;
  for (const Key &k : keys)
    typed.push_back(k.code);
  EXPECT_EQ(recorded, typed);

  QovarnPane replay(dir, "--replay game.rec");
  const Screen s = past_the_board(replay, win_string);
  ASSERT_TRUE(shows_banner(s, win_string)) << show(s);
  replay.send_keys({"q"});
  EXPECT_EQ(replay.wait_for_exit(), 0) << replay.error_output();
  EXPECT_TRUE(replay.settings_kept());
}

TEST(Play, AReplayIsMarkedAndSpaceAStepKeyPlusMinusAndQSteerIt)
{
  /* A recording of many rests that ends with a quit takes minutes to
   * replay; it is paused, stepped and sped up and slowed down, and Q
   * typed at the replay ends it there, with no end screen. */
  constexpr int RESTS = 3000;
  uint32_t seed = 0;
  for (uint32_t candidate = 1; candidate < 300 && seed == 0; candidate++) {
    game_t g; /* a recording of version 1: the first rules */
    ASSERT_TRUE(game_start_as(&g, RULES_FIRST, candidate, 1, false, nullptr));
    for (int i = 0; i < RESTS && g.state == GAME_PLAYING; i++)
      game_command(&g, COMMAND_REST);
    seed = g.state == GAME_PLAYING ? candidate : 0;
    game_end(&g);
  }
  ASSERT_NE(seed, 0u) << "no seed survives the rests";

  TempDir dir;
  std::string recording =
      "qovarn-recording 1\nseed " + std::to_string(seed) + "\nmonsters 1\nlevel new\n";
  for (int i = 0; i < RESTS; i++)
    recording += "key 46\n";
  recording += "key 81\nend\n";
  dir.write("long.rec", recording);

  QovarnPane replay(dir, "--replay long.rec");
  ASSERT_TRUE(shows_map(replay.wait_for(shows_map)));
  /* The status line says it is a replay and at what pace, before the
   * seed; the turn it reads tells how far the replay has come. */
  const std::string seed_text = "  Seed " + std::to_string(seed);
  const auto marked = [&](const std::string &mark) {
    return [&, want = mark + seed_text](const Screen &now) {
      const std::string &row = now[SCREEN_HEIGHT - 1];
      return row.size() >= want.size() &&
             row.compare(row.size() - want.size(), want.size(), want) == 0;
    };
  };
  const auto turn = [](const Screen &now) {
    return std::stoi(now[SCREEN_HEIGHT - 1].substr(std::string("Depth 1  Turn ").size()));
  };
  Screen s = replay.wait_for(marked("Replay x1"));
  ASSERT_TRUE(marked("Replay x1")(s)) << show(s);

  replay.send_keys({"Space"});
  s = replay.wait_for(marked("Replay paused"));
  ASSERT_TRUE(marked("Replay paused")(s)) << show(s);
  const int paused_at = turn(s);
  std::this_thread::sleep_for(std::chrono::milliseconds(500)); /* six keys at the normal pace */
  EXPECT_EQ(turn(replay.capture()), paused_at) << "paused, yet the replay went on";
  /* Each step key plays one key and no more. */
  int at = paused_at;
  for (const char *step : {".", "Right"}) {
    SCOPED_TRACE(step);
    replay.send_keys({step});
    s = replay.wait_for([&](const Screen &now) { return turn(now) == at + 1; });
    EXPECT_EQ(turn(s), at + 1) << show(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(turn(replay.capture()), ++at);
  }

  /* The pace doubles or halves with each + or -, within its bounds. */
  replay.send_keys({"+", "Space"});
  EXPECT_TRUE(marked("Replay x2")(replay.wait_for(marked("Replay x2"))));
  replay.send_keys({"+", "+", "+", "+"});
  EXPECT_TRUE(marked("Replay x8")(replay.wait_for(marked("Replay x8"))));
  std::vector<std::string> slower(10, "-");
  replay.send_keys(slower);
  s = replay.wait_for(marked("Replay x1/8"));
  ASSERT_TRUE(marked("Replay x1/8")(s)) << show(s);
  const int slow_at = turn(s);
  std::this_thread::sleep_for(std::chrono::milliseconds(500)); /* a key every 640 ms */
  EXPECT_LE(turn(replay.capture()), slow_at + 1);

  replay.send_keys({"Q"});
  EXPECT_EQ(replay.wait_for_exit(), 0) << replay.error_output();
  EXPECT_TRUE(replay.settings_kept());
}

TEST(Play, AReplayIsCheckedAsItPlaysAndStopsWithTheError)
{
  TempDir dir;
  const std::string head = RECORDING_HEADER "\nseed 3\nmonsters 2\nlevel new\n";
  /* Keys that run out while the game goes on come to light at the last
   * key; keys after the game's end, once it has ended. */
  dir.write("short.rec", head + "key 46\nend\n");
  dir.write("long.rec", RECORDING_HEADER "\nseed 3\nmonsters 0\nlevel new\nkey 46\nkey 46\nend\n");
  struct Row {
    const char *name;
    const char *file;
    const char *error;
  } rows[] = {
      {"keys that run out before the game ends", "short.rec",
       "Error: recording short.rec does not match its game: the keys run out before the game "
       "ends\n"},
      {"keys after the end of the game", "long.rec",
       "Error: recording long.rec does not match its game: keys follow the end of the game\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    QovarnPane replay(dir, std::string("--replay ") + r.file);
    EXPECT_EQ(replay.wait_for_exit(), 1);
    EXPECT_EQ(replay.error_output(), r.error);
    EXPECT_TRUE(replay.settings_kept());
    EXPECT_FALSE(replay.alternate_screen());
  }

  /* A long recording shows its first screen at once, though its fault lies
   * minutes of keys away; Q stops it before then, and nothing is wrong. */
  std::string rests = head;
  for (int i = 0; i < 3000; i++)
    rests += "key 46\n";
  dir.write("rests.rec", rests + "end\n");
  QovarnPane replay(dir, "--replay rests.rec");
  ASSERT_TRUE(shows_map(replay.wait_for(shows_map)));
  replay.send_keys({"Q"});
  EXPECT_EQ(replay.wait_for_exit(), 0) << replay.error_output();
}

/* Keys for the game from seed that rests `rests` times, if the player is
 * still alive after them. */
std::vector<Key> rests_surviving(uint32_t seed, uint32_t monsters, int rests,
                                 uint32_t rules = RULES_LATEST)
{
  game_t g;
  EXPECT_TRUE(game_start_as(&g, rules, seed, monsters, false, nullptr));
  for (int i = 0; i < rests && g.state == GAME_PLAYING; i++)
    game_command(&g, COMMAND_REST);
  const bool alive = g.state == GAME_PLAYING;
  game_end(&g);
  return alive ? std::vector<Key>(static_cast<size_t>(rests), letter('.')) : std::vector<Key>{};
}

/* The game from seed after keys, as the screen must show it. */
Screen expected_after(uint32_t seed, uint32_t monsters, const std::vector<Key> &keys)
{
  game_t g;
  EXPECT_TRUE(game_start(&g, seed, monsters, false));
  for (const Key &k : keys)
    game_command(&g, command_for_key(k.code));
  Screen want = expected_map(&g);
  game_end(&g);
  return want;
}

/* A shell that leaves the pid of the program it becomes in dir/qovarn.pid. */
const std::vector<std::string> LEAVES_ITS_PID = {"sh", "-c",
                                                 "echo $$ >qovarn.pid; exec \"$0\" \"$@\""};

TEST(Play, AGameCutOffBySignalLeavesEveryKeyAndReplaysToTheLast)
{
  constexpr int RESTS = 12;
  const Scripted game =
      first_scripted([](uint32_t seed) { return rests_surviving(seed, 4, RESTS); });
  ASSERT_FALSE(game.keys.empty()) << "no seed survives the rests";
  const std::vector<Key> keys = {letter('h'), letter('l'), letter('z')};
  std::vector<Key> typed = game.keys;
  typed.insert(typed.end(), keys.begin(), keys.end());
  const Screen want = expected_after(game.seed, 4, typed);

  struct Row {
    const char *name;
    int signal;
  };
  const Row rows[] = {{"terminated", SIGTERM}, {"killed", SIGKILL}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    {
      QovarnPane t(
          dir, "--seed " + std::to_string(game.seed) + " --monsters 4 --record game.rec --reveal",
          SCREEN_WIDTH, SCREEN_HEIGHT, LEAVES_ITS_PID);
      ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
      t.send_keys(names(typed));
      const Screen s = t.wait_for([&](const Screen &now) { return map_of(now) == want; });
      ASSERT_EQ(map_of(s), want) << show(s);
      const pid_t pid = std::stoi(read_text(dir.path() + "/qovarn.pid"));
      ASSERT_EQ(kill(pid, row.signal), 0);
      ASSERT_TRUE(t.wait_for_exit().has_value());
    }
    /* SIGTERM saved the game as well, and a replay waits until it is gone. */
    EXPECT_EQ(std::filesystem::remove(dir.save_dir() + "/game"), row.signal == SIGTERM);

    recording_t r;
    char error[512];
    ASSERT_TRUE(recording_read((dir.path() + "/game.rec").c_str(), &r, error, sizeof error))
        << error;
    EXPECT_FALSE(r.finished);
    std::vector<int> recorded(r.keys, r.keys + r.key_count);
    recording_free(&r);
    std::vector<int> codes;
    for (const Key &k : typed)
      codes.push_back(k.code);
    EXPECT_EQ(recorded, codes) << "every key typed is in the file";

    QovarnPane replay(dir, "--replay game.rec --reveal");
    const std::string stops = row_of("The recording stops here, cut short after " +
                                     std::to_string(typed.size()) + " keys. Press a key.");
    const Screen s = replay.wait_for([&](const Screen &now) { return now[0] == stops; });
    ASSERT_EQ(s[0], stops) << show(s);
    EXPECT_EQ(map_of(s), want) << show(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(replay.has_ended()) << "the replay did not wait for a key";
    replay.send_keys({"Enter"});
    EXPECT_EQ(replay.wait_for_exit(), 0) << replay.error_output();
    EXPECT_TRUE(replay.settings_kept());
  }
}

TEST(Play, ARecordingThatCannotBeWrittenSaysSoAndPlayGoesOn)
{
  /* A file size limit of one 512-byte block, its signal ignored, fails a
   * write of the recording as a full disk would. */
  constexpr size_t LIMIT = 512;
  const std::vector<std::string> small_files = {"sh", "-c",
                                                "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\""};
  const Scripted game = first_scripted([](uint32_t seed) { return rests_surviving(seed, 1, 90); });
  ASSERT_FALSE(game.keys.empty()) << "no seed survives the rests";
  const std::string head = std::string(RECORDING_HEADER) + "\nseed " + std::to_string(game.seed) +
                           "\nmonsters 1\nlevel new\n";
  const size_t fitting = (LIMIT - head.size()) / 7; /* "key 46\n" */
  ASSERT_LT(fitting + 2, game.keys.size());

  TempDir dir;
  QovarnPane t(dir,
               "--seed " + std::to_string(game.seed) + " --monsters 1 --record game.rec --reveal",
               SCREEN_WIDTH, SCREEN_HEIGHT, small_files);
  ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
  /* The first key that does not fit: its turn says why at once. */
  const std::vector<Key> first(game.keys.begin(),
                               game.keys.begin() + static_cast<long>(fitting + 1));
  t.send_keys(names(first));
  const std::string stopped = "Recording stopped: File too large (game.rec).";
  Screen s = t.wait_for([&](const Screen &now) { return now[0].rfind(stopped, 0) == 0; });
  ASSERT_EQ(s[0].substr(0, stopped.size()), stopped) << show(s);
  EXPECT_EQ(map_of(s), expected_after(game.seed, 1, first)) << show(s);

  /* Play goes on. */
  std::vector<Key> more = first;
  more.insert(more.end(), {letter('h'), letter('l')});
  t.send_keys({"h", "l"});
  const Screen want = expected_after(game.seed, 1, more);
  s = t.wait_for([&](const Screen &now) { return map_of(now) == want; });
  EXPECT_EQ(map_of(s), want) << show(s);
  EXPECT_EQ(s[0].find("Recording"), std::string::npos) << show(s);
  t.send_keys({"Q", "y"});
  EXPECT_EQ(t.wait_for_exit(), 1);
  EXPECT_EQ(t.error_output(), "Error: Cannot write recording game.rec: File too large; it holds "
                              "the first " +
                                  std::to_string(fitting) + " keys\n");
  EXPECT_TRUE(t.settings_kept());

  recording_t r;
  char error[512];
  ASSERT_TRUE(recording_read((dir.path() + "/game.rec").c_str(), &r, error, sizeof error)) << error;
  EXPECT_FALSE(r.finished);
  EXPECT_EQ(r.key_count, fitting);
  recording_free(&r);
}

TEST(Play, AReplayOnAnotherSavedLevelIsRefused)
{
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/.qovarn");
  auto run_and_quit = [&](const std::string &args) {
    QovarnPane t(dir, args);
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    t.send_keys({"Q", "y"});
    ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
  };
  run_and_quit("--seed 31 --monsters 2 --save");
  run_and_quit("--seed 32 --monsters 2 --load --record game.rec");
  const std::string recorded = read_text(dir.path() + "/game.rec");
  ASSERT_NE(recorded.find("\nlevel saved "), std::string::npos) << recorded;
  {
    QovarnPane same(dir, "--replay game.rec");
    EXPECT_EQ(same.wait_for_exit(), 0) << same.error_output();
  }

  run_and_quit("--seed 33 --monsters 2 --save");
  QovarnPane other(dir, "--replay game.rec");
  EXPECT_EQ(other.wait_for_exit(), 1);
  EXPECT_EQ(other.error_output(),
            "Error: recording game.rec was made on another level than the one saved now\n");
  EXPECT_TRUE(other.settings_kept());
  const Screen s = other.capture();
  EXPECT_TRUE(screen_given_back(s)) << show(s);

  /* Version 1 knew no digest: its recordings replay on the level saved now,
   * as they always did. */
  std::string v1 = recorded;
  v1.replace(0, strlen(RECORDING_HEADER), "qovarn-recording 1");
  v1.replace(v1.find("level saved "), strlen("level saved ") + 16, "level saved");
  dir.write("v1.rec", v1);
  QovarnPane old(dir, "--replay v1.rec");
  EXPECT_EQ(old.wait_for_exit(), 0) << old.error_output();
}

/* Keys for the game from seed that walk toward the first monster until
 * one comes into view with the game still on, if that is within most keys
 * and after the first. */
std::vector<Key> walks_until_disturbed(uint32_t seed, uint32_t monsters, int most)
{
  game_t g;
  EXPECT_TRUE(game_start(&g, seed, monsters, false));
  std::vector<Key> keys;
  while (g.state == GAME_PLAYING && !g.disturbed && static_cast<int>(keys.size()) < most) {
    keys.push_back(letter(step_toward(&g, first_alive(g)->pos)));
    game_command(&g, command_for_key(keys.back().code));
  }
  const bool disturbed = g.state == GAME_PLAYING && g.disturbed && keys.size() > 1;
  game_end(&g);
  return disturbed ? keys : std::vector<Key>{};
}

TEST(Play, KeysTypedAheadOfAMonsterComingIntoViewAreDroppedAndNotRecorded)
{
  const Scripted game =
      first_scripted([](uint32_t seed) { return walks_until_disturbed(seed, 3, 60); });
  ASSERT_FALSE(game.keys.empty()) << "no seed's walk meets a monster";
  game_t g;
  ASSERT_TRUE(game_start(&g, game.seed, 3, false));
  for (const Key &k : game.keys)
    game_command(&g, command_for_key(k.code));
  const std::string status = status_row(1, g.player_turns, g.monsters_alive, game.seed);
  const std::string said = row_of(told(g).text);
  game_end(&g);

  TempDir dir;
  {
    QovarnPane t(dir, "--seed " + std::to_string(game.seed) + " --monsters 3 --record game.rec");
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    /* Typed in one go, three more steps after the one that shows it. */
    std::vector<std::string> typed = names(game.keys);
    typed.insert(typed.end(), {"h", "l", "h"});
    t.send_keys(typed);
    Screen s = t.wait_for([&](const Screen &now) { return now[SCREEN_HEIGHT - 1] == status; });
    ASSERT_EQ(s[SCREEN_HEIGHT - 1], status) << show(s);
    EXPECT_EQ(s[0], said);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s = t.capture();
    EXPECT_EQ(s[SCREEN_HEIGHT - 1], status) << "a key typed ahead was played\n" << show(s);
    t.send_keys({"Q", "y"});
    ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
  }
  recording_t r;
  char error[512];
  ASSERT_TRUE(recording_read((dir.path() + "/game.rec").c_str(), &r, error, sizeof error)) << error;
  std::vector<int> want;
  for (const Key &k : game.keys)
    want.push_back(k.code);
  want.push_back(QUIT_KEY);
  EXPECT_EQ(std::vector<int>(r.keys, r.keys + r.key_count), want) << "the keys played, no more";
  recording_free(&r);
}

TEST(Play, ARunIsOneKeyOfItsRecordingAndReplaysToTheSameScreen)
{
  /* The first seed whose player can run more than a step some way, with
   * the game still on after it. */
  static const Key RUNS[] = {letter('H'), letter('J'), letter('K'), letter('L'),
                             letter('Y'), letter('U'), letter('B'), letter('N')};
  const Scripted game = first_scripted([](uint32_t seed) {
    for (const Key &run : RUNS) {
      game_t g;
      EXPECT_TRUE(game_start(&g, seed, 2, false));
      game_command(&g, command_for_key(run.code));
      const bool far = g.state == GAME_PLAYING && g.player_turns > 2;
      game_end(&g);
      if (far)
        return std::vector<Key>{run};
    }
    return std::vector<Key>{};
  });
  ASSERT_FALSE(game.keys.empty()) << "no seed's player can run";
  const Screen want = expected_after(game.seed, 2, game.keys);

  TempDir dir;
  const std::string args = "--seed " + std::to_string(game.seed) + " --monsters 2 --reveal";
  {
    QovarnPane t(dir, args + " --record game.rec");
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    t.send_keys(names(game.keys));
    const Screen s = t.wait_for([&](const Screen &now) { return map_of(now) == want; });
    ASSERT_EQ(map_of(s), want) << show(s);
    t.send_keys({"Q", "y"});
    ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
  }
  const std::string recorded = read_text(dir.path() + "/game.rec");
  EXPECT_NE(recorded.find("key " + std::to_string(game.keys[0].code) + "\nkey 81\nend\n"),
            std::string::npos)
      << recorded;
  /* The replay of the whole recording quits one step after the run, too
   * soon to be read on a loaded machine; the same keys cut off after the
   * run stop there and wait for a key. */
  const std::string quit = "key 81\nend\n";
  ASSERT_GT(recorded.size(), quit.size());
  write_text(dir.path() + "/cut.rec", recorded.substr(0, recorded.size() - quit.size()));
  QovarnPane replay(dir, "--replay cut.rec --reveal");
  const Screen s = replay.wait_for([&](const Screen &now) {
    return now[0].rfind("The recording stops here", 0) == 0;
  });
  EXPECT_EQ(map_of(s), want) << show(s);
  replay.send_keys({"Enter"});
  EXPECT_EQ(replay.wait_for_exit(), 0) << replay.error_output();
}

TEST(Play, ASavedLevelLoadsAgain)
{
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/.qovarn");
  {
    QovarnPane t(dir, "--seed 31 --monsters 2 --save");
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    t.send_keys({"Q", "y"});
    ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
  }
  ASSERT_TRUE(std::filesystem::exists(dir.path() + "/.qovarn/dungeon"));

  /* The level of seed 31 with the monsters of seed 32, as the rules place
   * them on the loaded level. */
  Screen want;
  {
    ScopedHome home(dir.path());
    game_t g;
    ASSERT_TRUE(game_start(&g, 32, 3, true));
    want = expected_map(&g);
    game_end(&g);
  }

  QovarnPane t(dir, "--seed 32 --monsters 3 --load --reveal");
  const Screen s = t.wait_for([&](const Screen &now) { return map_of(now) == want; });
  EXPECT_EQ(map_of(s), want) << show(s);
  t.send_keys({"Q", "y"});
  EXPECT_EQ(t.wait_for_exit(), 0) << t.error_output();
}

TEST(Play, ATerminalTooSmallIsRefusedAndLeftAsItWas)
{
  struct Row {
    const char *name;
    int width, height;
    const char *message;
  };
  const Row rows[] = {
      {"one column short", 79, 24, "Error: the terminal is 79 x 24; qovarn needs at least 80 x 24"},
      {"one row short", 80, 23, "Error: the terminal is 80 x 23; qovarn needs at least 80 x 24"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    QovarnPane t(dir, "--seed 1", r.width, r.height);
    EXPECT_EQ(t.wait_for_exit(), 1);
    EXPECT_EQ(t.error_output(), std::string(r.message) + "\n");
    EXPECT_TRUE(t.settings_kept());
    const Screen s = t.capture();
    EXPECT_TRUE(screen_given_back(s)) << show(s);
  }
}

TEST(Play, ATerminalThatCannotMoveTheCursorIsRefusedWithOurMessage)
{
  TempDir dir;
  QovarnPane t(dir, "--seed 1", SCREEN_WIDTH, SCREEN_HEIGHT, {"env", "TERM=dumb"});
  EXPECT_EQ(t.wait_for_exit(), 1);
  EXPECT_EQ(t.error_output(), "Error: the terminal type \"dumb\" cannot move the cursor\n");
  EXPECT_TRUE(t.settings_kept());
}

/* The cells of a styled screen where the game's screen stands, as
 * centred finds it; the rest must be blank and plain. */
StyledScreen centred_cells(const StyledScreen &s, int width, int height)
{
  const size_t top = static_cast<size_t>(height - SCREEN_HEIGHT) / 2;
  const size_t left = static_cast<size_t>(width - SCREEN_WIDTH) / 2;
  StyledScreen inner;
  for (size_t y = top; y < top + SCREEN_HEIGHT; y++)
    inner.emplace_back(s[y].begin() + static_cast<long>(left),
                       s[y].begin() + static_cast<long>(left + SCREEN_WIDTH));
  return inner;
}

TEST(Play, TheScreenStandsAtTheCentreOfTheTerminalWhateverLinesAndColumnsSay)
{
  /* The map rows wrap into place only on a screen of exactly 80 columns.
   * A larger terminal shows the very screen of an 80 x 24 one, looks and
   * all, at its centre (a margin that does not halve leaves the odd column
   * or row on the right or below), and the rest of it blank; the help and
   * the messages too. LINES and COLUMNS that a shell exported for an older
   * window size change nothing. */
  struct Row {
    const char *name;
    int width, height;
    std::vector<std::string> under;
  };
  const Row rows[] = {
      {"80 x 24", SCREEN_WIDTH, SCREEN_HEIGHT, {}},
      {"120 x 40", 120, 40, {}},
      {"margins that do not halve", 101, 27, {}},
      {"COLUMNS wider than the terminal", SCREEN_WIDTH, SCREEN_HEIGHT, {"env", "COLUMNS=100"}},
      {"LINES shorter than the terminal", SCREEN_WIDTH, SCREEN_HEIGHT, {"env", "LINES=20"}},
      {"LINES and COLUMNS of a smaller one", 120, 40, {"env", "LINES=24", "COLUMNS=80"}},
  };
  game_t g;
  ASSERT_TRUE(game_start(&g, 2027, 8, false));
  Screen want = {row_of(told(g).text)};
  for (const std::string &row : expected_map(&g))
    want.push_back(row);
  want.resize(SCREEN_HEIGHT, std::string(SCREEN_WIDTH, ' '));
  want[SCREEN_HEIGHT - 1] = status_row(1, 0, 8, 2027);
  game_end(&g);
  /* The help and the history of the 80 x 24 terminal, and the looks. */
  struct Shown {
    Screen game, help, history;
    StyledScreen looks;
  };
  std::optional<Shown> first;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    QovarnPane t(dir, "--seed 2027 --monsters 8 --reveal", r.width, r.height, r.under);
    const auto shows = [&](const Screen &inner) {
      return [&, inner](const Screen &now) { return centred(now, r.width, r.height) == inner; };
    };
    Screen s = t.wait_for(shows(want));
    ASSERT_EQ(centred(s, r.width, r.height), want) << show(s);
    Shown now = {.game = want,
                 .help = {},
                 .history = {},
                 .looks = centred_cells(t.capture_styled(), r.width, r.height)};
    for (const auto &[key, member] :
         {std::pair{"?", &Shown::help}, std::pair{"C-p", &Shown::history}}) {
      Screen Shown::*const screen = member; /* a lambda may not take a binding */
      t.send_keys({key});
      s = t.wait_for([&](const Screen &n) {
        const std::optional<Screen> inner = centred(n, r.width, r.height);
        return inner && (*inner)[0] != want[0] && (!first || *inner == (*first).*screen);
      });
      const std::optional<Screen> inner = centred(s, r.width, r.height);
      ASSERT_TRUE(inner) << key << "\n" << show(s);
      now.*screen = *inner;
      t.send_keys({"Left"}); /* back, and no move */
      ASSERT_EQ(centred(t.wait_for(shows(want)), r.width, r.height), want) << key;
    }
    if (!first) {
      first = now;
    } else {
      EXPECT_TRUE(screen_is(now.help, first->help));
      EXPECT_TRUE(screen_is(now.history, first->history));
      EXPECT_TRUE(now.looks == first->looks) << "the colours and attributes";
    }
    t.send_keys({"Q", "y"});
    EXPECT_EQ(t.wait_for_exit(), 0) << t.error_output();
  }
}

TEST(Play, AMissingSaveFileEndsTheProgramWithTheCoresMessage)
{
  TempDir dir;
  QovarnPane t(dir, "--load");
  EXPECT_EQ(t.wait_for_exit(), 255);
  /* The game has made $HOME/.qovarn by then; only the level is missing. */
  EXPECT_EQ(t.error_output(), "Error: Cannot open file: " + dir.path() +
                                  "/.qovarn/dungeon\nNo level is saved there yet: "
                                  "dungeon_generator --save saves one.\n");
  EXPECT_TRUE(t.settings_kept());
}

TEST(Play, AFifoInPlaceOfTheSaveFileIsRefusedAtOnceWithTheCoresMessage)
{
  TempDir dir;
  std::filesystem::create_directory(dir.save_dir());
  ASSERT_EQ(mkfifo(dir.save_file().c_str(), 0600), 0);
  QovarnPane t(dir, "--load");
  EXPECT_EQ(t.wait_for_exit(), 255);
  EXPECT_EQ(t.error_output(),
            "Error: Cannot open file: " + dir.save_file() +
                "\nIt is a FIFO, not a saved level: move it away or remove it.\n");
  EXPECT_TRUE(t.settings_kept());
}

TEST(Play, ARecordingThatCannotBeWrittenIsRefusedBeforeCurses)
{
  TempDir dir;
  QovarnPane t(dir, "--seed 1 --record missing/game.rec");
  EXPECT_EQ(t.wait_for_exit(), 1);
  EXPECT_EQ(t.error_output(),
            "Error: Cannot write recording missing/game.rec: No such file or directory\n");
  EXPECT_TRUE(t.settings_kept());
}

TEST(Play, ARecordingReplacesNoFileUnlessToldAndNoneAnotherGameWrites)
{
  /* A game records into game.rec meanwhile; busy.rec is an old game, and
   * a level is saved. */
  TempDir dir;
  std::filesystem::create_directory(dir.save_dir());
  ASSERT_EQ(run_program({std::string(QOVARN_BIN_DIR) + "/dungeon_generator", "--save"},
                        environment_with_home(dir.path()))
                .status,
            0);
  const std::string level = read_text(dir.save_file());
  dir.write("old.rec", "an old game\n");
  QovarnPane recording(dir, "--seed 1 --monsters 1 --record game.rec");
  ASSERT_TRUE(shows_map(recording.wait_for(shows_map)));
  const std::string started = read_text(dir.path() + "/game.rec");
  const std::string exists = "Error: --record will not replace old.rec, which exists: name a new "
                             "file, or add --overwrite to replace it\n";
  struct Row {
    const char *name;
    std::string args;
    std::string error;
  };
  const Row rows[] = {
      {"a file that exists", "--seed 2 --record old.rec", exists},
      {"a file that exists, the option in one word", "--seed 2 --record=old.rec", exists},
      {"a file that exists, with a level to save", "--seed 2 --save --record old.rec", exists},
      {"the file another game records into", "--seed 2 --record game.rec --overwrite",
       "Error: another qovarn is recording into game.rec\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    QovarnPane t(dir, r.args);
    EXPECT_EQ(t.wait_for_exit(), 1);
    EXPECT_EQ(t.error_output(), r.error);
    EXPECT_TRUE(t.settings_kept());
    EXPECT_EQ(read_text(dir.path() + "/old.rec"), "an old game\n");
    EXPECT_EQ(read_text(dir.path() + "/game.rec"), started);
    EXPECT_EQ(read_text(dir.save_file()), level) << "the saved level is kept";
  }

  QovarnPane replacing(dir, "--seed 2 --monsters 1 --overwrite --record old.rec");
  ASSERT_TRUE(shows_map(replacing.wait_for(shows_map)));
  replacing.send_keys({"Q", "y"});
  EXPECT_EQ(replacing.wait_for_exit(), 0) << replacing.error_output();
  recording.send_keys({"Q", "y"});
  EXPECT_EQ(recording.wait_for_exit(), 0) << recording.error_output();
  for (const char *name : {"old.rec", "game.rec"}) {
    SCOPED_TRACE(name);
    recording_t r;
    char error[512];
    ASSERT_TRUE(recording_read((dir.path() + "/" + name).c_str(), &r, error, sizeof error))
        << error;
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(std::vector<int>(r.keys, r.keys + r.key_count), std::vector<int>{QUIT_KEY});
    recording_free(&r);
  }
}

/* A recording made over the scores, the saved game, its lock or the saved
 * level would wipe what they keep: each is refused, and left as it was. */
TEST(Play, ARecordingInPlaceOfTheGamesOwnFilesIsRefused)
{
  const struct {
    const char *path; /* under HOME */
    const char *kept; /* its bytes before, or null when it is missing */
    const char *what;
  } cases[] = {
      {".qovarn/scores", "2025-03-04T21:07:42+0100 seed 2027 won kills 8 turns 312 depth 1\n",
       "scores file"},
      {".qovarn/dungeon", "a saved level", "saved level"},
      {".qovarn/game", nullptr, "saved game file"},
      {".qovarn/../.qovarn/game.lock", nullptr, "saved game's lock"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    TempDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/.qovarn"));
    const std::string file = dir.path() + "/" + c.path;
    if (c.kept)
      write_text(file, c.kept);
    QovarnPane t(dir, std::string("--seed 1 --record ") + c.path);
    EXPECT_EQ(t.wait_for_exit(), 1);
    EXPECT_EQ(t.error_output(), std::string("Error: Cannot write recording ") + c.path +
                                    ": it is the game's " + c.what + "\n");
    if (c.kept)
      EXPECT_EQ(read_text(file), c.kept);
    else
      EXPECT_FALSE(std::filesystem::exists(file));
  }
}

TEST(Play, AGameAndItsReplayRunCleanUnderValgrind)
{
#ifndef QOVARN_VALGRIND
  GTEST_SKIP() << "valgrind is not installed, or this is a sanitizer build";
#else
  const Scripted game = first_scripted([](uint32_t seed) { return rests_until_lost(seed, 5, 12); });
  const uint32_t seed = game.seed;
  const std::vector<Key> &keys = game.keys;
  ASSERT_FALSE(keys.empty()) << "no seed lost within 12 rests";
  /* Memory errors and lost blocks fail the run; ncurses keeps some of its
   * own blocks to the end, which are not the game's. */
  const std::vector<std::string> valgrind = {QOVARN_VALGRIND,
                                             "--quiet",
                                             "--error-exitcode=99",
                                             "--leak-check=full",
                                             "--errors-for-leak-kinds=definite,indirect",
                                             "--log-file=valgrind.log"};
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/.qovarn");
  {
    QovarnPane t(dir, "--seed " + std::to_string(seed) + " --monsters 5 --save --record game.rec",
                 SCREEN_WIDTH, SCREEN_HEIGHT, valgrind);
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    type_keys(t, seed, 5, keys);
    const Screen s = past_the_death(t);
    ASSERT_TRUE(shows_banner(s, lose_string)) << show(s);
    t.send_keys({"Enter"});
    EXPECT_EQ(t.wait_for_exit(), 0) << read_text(dir.path() + "/valgrind.log");
  }
  QovarnPane replay(dir, "--replay game.rec", SCREEN_WIDTH, SCREEN_HEIGHT, valgrind);
  const Screen s = past_the_death(replay);
  ASSERT_TRUE(shows_banner(s, lose_string)) << show(s);
  replay.send_keys({"Enter"});
  EXPECT_EQ(replay.wait_for_exit(), 0) << read_text(dir.path() + "/valgrind.log");
#endif
}

/* The notice a terminal too small shows on its top row, and nothing else. */
Screen too_small(int width, int height)
{
  const std::string notice = "qovarn needs 80 x 24; this terminal is " + std::to_string(width) +
                             " x " + std::to_string(height) + ".";
  Screen s(static_cast<size_t>(height), std::string(static_cast<size_t>(width), ' '));
  s[0] =
      (notice + std::string(static_cast<size_t>(width), ' ')).substr(0, static_cast<size_t>(width));
  return s;
}

TEST(Resize, DownAndBackGivesTheScreenOfATwinNeverResized)
{
  /* While the terminal is too small the game shows the notice alone and
   * takes no key as a move; grown again, it paints the screen whole, so
   * the two panes match row for row, and go on matching as play goes on;
   * on a terminal grown larger the screen is the twin's, at its centre.
   * Each step waits for the twin to show the map the rules give. */
  struct Row {
    const char *name;
    int width, height;
  };
  const Row rows[] = {{"one row short", 80, 23}, {"smaller both ways", 60, 20}};
  const std::vector<std::vector<Key>> rounds = {
      {letter('l'), letter('l'), letter('j'), {"Left", KEY_LEFT}},
      {letter('h'), letter('.')},
      {letter('y')},
  };
  std::vector<Key> all;
  for (const std::vector<Key> &round : rounds)
    all.insert(all.end(), round.begin(), round.end());
  constexpr uint32_t MONSTERS = 5;
  const Scripted game = first_scripted([&](uint32_t seed) {
    game_t g;
    EXPECT_TRUE(game_start(&g, seed, MONSTERS, false));
    bool disturbed = false; /* keys sent in one go would be dropped after it */
    for (const Key &k : all) {
      game_command(&g, command_for_key(k.code));
      disturbed = disturbed || g.disturbed;
    }
    const bool playing = g.state == GAME_PLAYING && !disturbed;
    game_end(&g);
    return playing ? all : std::vector<Key>{};
  });
  ASSERT_FALSE(game.keys.empty()) << "no seed survives the keys";
  const std::string args = "--seed " + std::to_string(game.seed) + " --monsters " +
                           std::to_string(MONSTERS) + " --reveal";
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    game_t g;
    ASSERT_TRUE(game_start(&g, game.seed, MONSTERS, false));
    TempDir dir;
    QovarnPane resized(dir, args);
    QovarnPane twin(dir, args);
    /* Keys typed before curses reads the keypad would come apart. */
    for (const QovarnPane *t : {&resized, &twin})
      ASSERT_TRUE(shows_map(t->wait_for(shows_map)));
    for (size_t i = 0; i < rounds.size(); i++) {
      for (const Key &k : rounds[i])
        game_command(&g, command_for_key(k.code));
      for (const QovarnPane *t : {&resized, &twin})
        t->send_keys(names(rounds[i]));
      if (i == 2)
        resized.send_keys({"C-l"}); /* a repaint, and no key of the game */
      const Screen want = expected_map(&g);
      const Screen seen = twin.wait_for([&](const Screen &now) { return map_of(now) == want; });
      ASSERT_EQ(map_of(seen), want) << show(seen);
      EXPECT_TRUE(screen_is(resized.wait_for(seen), seen));
      if (i == 0) {
        resized.resize(r.width, r.height);
        const Screen notice = too_small(r.width, r.height);
        EXPECT_TRUE(screen_is(resized.wait_for(notice), notice));
        resized.send_keys({"h", "k", ".", "Down"}); /* dropped, not moves */
        resized.resize(SCREEN_WIDTH, SCREEN_HEIGHT);
        EXPECT_TRUE(screen_is(resized.wait_for(seen), seen));
      }
      if (i == 1) {
        /* Grown, the screen moves to the new centre; shrunk, back. */
        resized.resize(121, 41);
        const Screen grown =
            resized.wait_for([&](const Screen &now) { return centred(now, 121, 41) == seen; });
        EXPECT_EQ(centred(grown, 121, 41), seen) << show(grown);
        resized.resize(SCREEN_WIDTH, SCREEN_HEIGHT);
        EXPECT_TRUE(screen_is(resized.wait_for(seen), seen));
      }
    }
    game_end(&g);
  }
}

TEST(Signals, EachGivesTheTerminalBackAndEndsTheProgramAsKilledByIt)
{
  struct Row {
    const char *name;
    int sig;
    const char *key; /* typed at the terminal, or sent with kill when empty */
  };
  const Row rows[] = {
      {"SIGHUP", SIGHUP, ""},
      {"SIGINT from Ctrl-C", SIGINT, "C-c"},
      {"SIGQUIT from Ctrl-\\", SIGQUIT, "C-\\"},
      {"SIGTERM", SIGTERM, ""},
  };
  const std::vector<Key> typed = {letter('l'), letter('j'), {"Left", KEY_LEFT}};
  const Screen want = expected_after(2027, 8, typed);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    QovarnPane t(dir, "--seed 2027 --monsters 8 --record game.rec --reveal");
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    t.send_keys(names(typed));
    const Screen played = t.wait_for([&](const Screen &now) { return map_of(now) == want; });
    ASSERT_EQ(map_of(played), want) << show(played);
    if (*r.key)
      t.send_keys({r.key});
    else
      t.send_signal(r.sig);
    EXPECT_EQ(t.wait_for_exit(), 128 + r.sig) << t.error_output();
    EXPECT_TRUE(t.settings_kept());
    EXPECT_TRUE(t.cursor_visible());
    EXPECT_FALSE(t.alternate_screen());
    const Screen s = t.capture();
    EXPECT_TRUE(screen_given_back(s)) << show(s);

    recording_t rec;
    char error[512];
    ASSERT_TRUE(recording_read((dir.path() + "/game.rec").c_str(), &rec, error, sizeof error))
        << error;
    std::vector<int> recorded(rec.keys, rec.keys + rec.key_count);
    recording_free(&rec);
    EXPECT_EQ(recorded, (std::vector<int>{'l', 'j', KEY_LEFT})) << "every key typed is kept";
  }
}

/* Ctrl-S stops no output of the game, which takes it as a key meaning
 * nothing: the game goes on drawing, and a signal then saves it and ends
 * it as any other time. The terminal's flow control is back afterwards. */
TEST(Signals, CtrlSStopsNothingAndASignalAfterItSavesTheGame)
{
  TempDir dir;
  QovarnPane t(dir, "--seed 2027 --monsters 8");
  ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
  t.send_keys({"C-s", "?"});
  const Screen help = t.wait_for([](const Screen &now) { return !shows_map(now); });
  ASSERT_FALSE(shows_map(help)) << "the help never came:\n" << show(help);
  t.send_keys({"Escape"});
  ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
  t.send_keys({"C-s"});
  t.send_signal(SIGTERM);
  EXPECT_EQ(t.wait_for_exit(), 128 + SIGTERM) << t.error_output();
  EXPECT_TRUE(t.settings_kept());
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/.qovarn/game"));
  t.send_keys({"C-q"}); /* should the shell's output be stopped after all */
}

TEST(Signals, AReplayOrAnEndedGameEndsAtOnceAndSavesNothing)
{
  /* The replay takes minutes: only the signal ends it within the wait. */
  const Scripted rests =
      first_scripted([](uint32_t seed) { return rests_surviving(seed, 1, 3000, RULES_FIRST); });
  ASSERT_FALSE(rests.keys.empty()) << "no seed survives the rests";
  const Scripted lost =
      first_scripted([](uint32_t seed) { return rests_until_lost(seed, 12, 30); });
  ASSERT_FALSE(lost.keys.empty()) << "no seed lost within 30 rests";
  struct Row {
    const char *name;
    int sig;
    const char *key; /* typed at the terminal, or sent with kill when empty */
    bool replay;     /* else the game is played until it is lost */
  };
  const Row rows[] = {
      {"Ctrl-C during a replay", SIGINT, "C-c", true},
      {"SIGTERM at the lose screen", SIGTERM, "", false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    std::string args = "--seed " + std::to_string(lost.seed) + " --monsters 12";
    if (r.replay) {
      std::string recording =
          "qovarn-recording 1\nseed " + std::to_string(rests.seed) + "\nmonsters 1\nlevel new\n";
      for (size_t i = 0; i < rests.keys.size(); i++)
        recording += "key 46\n";
      dir.write("long.rec", recording); /* cut short, so it ends in no game's end */
      args = "--replay long.rec";
    }
    QovarnPane t(dir, args);
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    if (!r.replay) {
      type_keys(t, lost.seed, 12, lost.keys);
      const Screen s = past_the_death(t);
      ASSERT_TRUE(shows_banner(s, lose_string)) << show(s);
    }
    if (*r.key)
      t.send_keys({r.key});
    else
      t.send_signal(r.sig);
    EXPECT_EQ(t.wait_for_exit(), 128 + r.sig) << t.error_output();
    EXPECT_EQ(t.error_output().find("Error"), std::string::npos) << t.error_output();
    EXPECT_TRUE(t.settings_kept());
    EXPECT_TRUE(t.cursor_visible());
    EXPECT_FALSE(t.alternate_screen());
    EXPECT_FALSE(std::filesystem::exists(dir.save_dir() + "/game"));
    /* The lost game kept its score before the signal came. */
    EXPECT_EQ(std::filesystem::exists(dir.save_dir() + "/scores"), !r.replay);
  }
}

/* Types keys one by one, 35 ms apart, as a held key repeats, then holds on
 * with extra for as long again; false when this process was kept from
 * typing for END_GAP or more, so that the end screen may have been shown
 * and dismissed rightly and the run proves nothing. */
bool hold_keys(const QovarnPane &t, std::vector<std::string> keys, const std::string &extra)
{
  constexpr auto INTERVAL = std::chrono::milliseconds(35);
  constexpr auto END_GAP = std::chrono::milliseconds(200); /* the game waits 300 ms */
  keys.insert(keys.end(), 30, extra);
  return t.type_steadily(keys, INTERVAL) < END_GAP;
}

TEST(EndScreens, AHeldKeyCannotSkipEitherOne)
{
  struct Row {
    const char *name;
    Scripted game;
    uint32_t monsters;
    const char *const *banner;
  };
  const Row rows[] = {
      {"lose", first_scripted([](uint32_t seed) { return rests_until_lost(seed, 12, 30); }), 12,
       lose_string},
      {"win", first_scripted([](uint32_t seed) { return chase_until_won(seed, 1, 25); }), 1,
       win_string},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_FALSE(r.game.keys.empty()) << "no seed found";
    bool steady = false;
    for (int attempt = 0; attempt < 3 && !steady; attempt++) {
      TempDir dir;
      QovarnPane t(dir, "--seed " + std::to_string(r.game.seed) + " --monsters " +
                            std::to_string(r.monsters));
      ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
      steady = hold_keys(t, names(r.game.keys), ".");
      if (!steady)
        continue;
      const char *const *banner = r.banner;
      /* The board first, which the held key did not dismiss either. */
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      EXPECT_FALSE(shows_banner(t.capture(), banner)) << "the held key dismissed the board";
      past_the_board(t, banner);
      const Screen s = t.wait_for([&](const Screen &now) { return shows_banner(now, banner); });
      ASSERT_TRUE(shows_banner(s, banner)) << show(s);
      EXPECT_FALSE(t.has_ended()) << "the held key dismissed the end screen";

      /* A resize repaints the end screen and leaves it waiting. */
      t.resize(60, 20);
      EXPECT_TRUE(screen_is(t.wait_for(too_small(60, 20)), too_small(60, 20)));
      t.resize(SCREEN_WIDTH, SCREEN_HEIGHT);
      EXPECT_TRUE(screen_is(t.wait_for(s), s));
      EXPECT_FALSE(t.has_ended());

      t.send_keys({"Enter"});
      EXPECT_EQ(t.wait_for_exit(), 0) << t.error_output();
      EXPECT_TRUE(t.settings_kept());
    }
    /* Run on its own (see tests/CMakeLists.txt), it is never this busy. */
    EXPECT_TRUE(steady) << "the keys could not be typed steadily in three attempts";
  }
}

TEST(EndScreens, TheSummaryAfterTheGameIsBrokenBetweenWordsAtTheTerminalsWidth)
{
  /* A game lost, ended on a terminal of 80 columns, or of 60 once the
   * lose screen is up (the too-small notice takes Q): the line that says
   * how it ended is broken between words, no row wider than the terminal. */
  const Scripted game =
      first_scripted([](uint32_t seed) { return rests_until_lost(seed, 12, 30); });
  ASSERT_FALSE(game.keys.empty()) << "no seed lost within 30 rests";
  game_t g;
  ASSERT_TRUE(game_start(&g, game.seed, 12, false));
  for (size_t i = 0; i < game.keys.size(); i++)
    game_command(&g, COMMAND_REST);
  ASSERT_EQ(g.state, GAME_LOST);
  char killer[MONSTER_WORDS_SIZE];
  monster_describe(g.events.pc_killer, true, killer, sizeof killer);
  killer[0] = static_cast<char>(toupper(killer[0]));
  const std::string summary =
      std::string(killer) + " (speed " + std::to_string(g.events.pc_killer->speed) + ", " +
      monster_pace(g.events.pc_killer->speed) + ") killed you: 0 kills in " +
      std::to_string(g.player_turns) + " turn" + (g.player_turns == 1 ? "" : "s") + ", at depth 1.";
  game_end(&g);
  ASSERT_GT(summary.size(), 80u) << "a summary that needs no breaking";
  for (int width : {80, 60}) {
    SCOPED_TRACE(width);
    TempDir dir;
    QovarnPane t(dir, "--seed " + std::to_string(game.seed) + " --monsters 12");
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    type_keys(t, game.seed, 12, game.keys);
    ASSERT_TRUE(shows_banner(past_the_death(t), lose_string));
    if (width < SCREEN_WIDTH) {
      t.resize(width, SCREEN_HEIGHT);
      EXPECT_TRUE(
          screen_is(t.wait_for(too_small(width, SCREEN_HEIGHT)), too_small(width, SCREEN_HEIGHT)));
      t.send_keys({"Q"});
    } else {
      t.send_keys({"Enter"});
    }
    ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
    const Screen after = t.capture();
    /* The summary's rows: from its first word to the table's title. */
    const auto first = std::find_if(after.begin(), after.end(), [&](const std::string &row) {
      return row.rfind(summary.substr(0, summary.find(' ')) + " ", 0) == 0;
    });
    const auto title = std::find_if(
        first, after.end(), [](const std::string &row) { return row.rfind("The best ", 0) == 0; });
    ASSERT_NE(first, after.end()) << show(after);
    ASSERT_NE(title, after.end()) << show(after);
    std::string joined;
    for (auto row = first; row != title; ++row) {
      const std::string text = row->substr(0, row->find_last_not_of(' ') + 1);
      EXPECT_LE(text.size(), static_cast<size_t>(width));
      EXPECT_TRUE(!text.empty() && text.back() != ' ');
      joined += (joined.empty() ? "" : " ") + text;
    }
    EXPECT_GE(title - first, 2) << "not broken";
    EXPECT_EQ(joined, summary) << show(after);
  }
}

/*
 * What the player sees, worked out here from the true level as the game is
 * played in process: a cell in sight looks as the level has it, a cell
 * seen before as it looked when last seen with nobody on it, any other
 * cell is blank; the border is always drawn. A new level starts unseen.
 */
class Seen {
public:
  explicit Seen(game_t *g) : g_(g) { look(); }

  /* Takes in what the player sees now; call it after every command. */
  void look()
  {
    if (g_->levels != level_) {
      level_ = g_->levels;
      for (int y = 0; y < MAP_HEIGHT; y++) {
        for (int x = 0; x < MAP_WIDTH; x++)
          last_[y][x] = is_border(y, x) ? get_map_char(&g_->d, y, x) : ' ';
      }
    }
    for (int y = 0; y < MAP_HEIGHT; y++) {
      for (int x = 0; x < MAP_WIDTH; x++) {
        if (!g_->d.pc_sight[y][x])
          continue;
        character_t *standing = g_->d.characters[y][x];
        g_->d.characters[y][x] = nullptr;
        last_[y][x] = get_map_char(&g_->d, y, x);
        g_->d.characters[y][x] = standing;
      }
    }
  }

  void command(int key)
  {
    game_command(g_, command_for_key(key));
    look();
  }

  /* The map rows the screen must show. */
  Screen map() const
  {
    Screen rows;
    for (int y = 0; y < MAP_HEIGHT; y++) {
      std::string row;
      for (int x = 0; x < MAP_WIDTH; x++)
        row += g_->d.pc_sight[y][x] ? get_map_char(&g_->d, y, x) : last_[y][x];
      rows.push_back(row);
    }
    return rows;
  }

  /* Cells seen before that are out of sight now and not blank. */
  int remembered() const
  {
    int n = 0;
    for (int y = 1; y < MAP_HEIGHT - 1; y++) {
      for (int x = 1; x < MAP_WIDTH - 1; x++)
        n += !g_->d.pc_sight[y][x] && last_[y][x] != ' ';
    }
    return n;
  }

private:
  game_t *g_;
  uint32_t level_ = 0;
  char last_[MAP_HEIGHT][MAP_WIDTH];
};

uint32_t alive(const game_t &g)
{
  uint32_t n = 0;
  for (uint32_t i = 0; i < g.monster_count; i++)
    n += g.monsters[i].alive ? 1 : 0;
  return n;
}

TEST(View, TheFirstScreenShowsOnlyWhatThePlayerSeesAndRevealShowsAll)
{
  game_t g;
  ASSERT_TRUE(game_start(&g, 2027, 8, false));
  const Seen seen(&g);
  const Screen want = seen.map();
  ASSERT_NE(want, expected_map(&g)) << "the player sees the whole level: no test";
  TempDir dir;
  QovarnPane t(dir, "--seed 2027 --monsters 8");
  const Screen s = t.wait_for([&](const Screen &now) { return map_of(now) == want; });
  EXPECT_TRUE(screen_is(map_of(s), want));
  for (uint32_t i = 0; i < g.monster_count; i++) {
    const position_t p = g.monsters[i].pos;
    EXPECT_EQ(s[p.y + 1][p.x], ' ') << "monster " << i << ", out of sight, is drawn";
  }
  EXPECT_EQ(s[SCREEN_HEIGHT - 1], status_row(1, 0, 8, 2027));

  QovarnPane revealed(dir, "--seed 2027 --monsters 8 --reveal");
  const Screen all = expected_map(&g);
  EXPECT_TRUE(screen_is(
      map_of(revealed.wait_for([&](const Screen &now) { return map_of(now) == all; })), all));
  game_end(&g);
}

/* Keys for the game from seed in which the player walks towards the first
 * monster until it stands in sight, then walks back the way it came until
 * the monster is out of sight again: if that happens within most keys,
 * with the game still on. */
std::vector<Key> sees_a_monster_and_leaves(uint32_t seed, uint32_t monsters, int most)
{
  const auto opposite = [](char key) {
    static const char from[] = "ykuhlbjn.";
    static const char to[] = "njblhuky.";
    return to[strchr(from, key) - from];
  };
  game_t g;
  EXPECT_TRUE(game_start(&g, seed, monsters, false));
  std::vector<Key> keys;
  const character_t *m = first_alive(g);
  while (g.state == GAME_PLAYING && m->alive && !g.d.pc_sight[m->pos.y][m->pos.x] &&
         static_cast<int>(keys.size()) < most) {
    keys.push_back(letter(step_toward(&g, m->pos)));
    game_command(&g, command_for_key(keys.back().code));
  }
  for (size_t back = keys.size(); back-- > 0 && g.state == GAME_PLAYING && m->alive &&
                                  g.d.pc_sight[m->pos.y][m->pos.x] &&
                                  static_cast<int>(keys.size()) < most;) {
    keys.push_back(letter(opposite(keys[back].name[0])));
    game_command(&g, command_for_key(keys.back().code));
  }
  const bool left = g.state == GAME_PLAYING && m->alive && !g.d.pc_sight[m->pos.y][m->pos.x];
  game_end(&g);
  return left ? keys : std::vector<Key>{};
}

TEST(View, ARoomLeftBehindStaysDrawnWithoutItsMonsters)
{
  const Scripted game =
      first_scripted([](uint32_t seed) { return sees_a_monster_and_leaves(seed, 1, 60); });
  ASSERT_FALSE(game.keys.empty()) << "no seed shows a monster and leaves it behind";
  game_t g;
  ASSERT_TRUE(game_start(&g, game.seed, 1, false));
  Seen seen(&g);
  for (const Key &k : game.keys)
    seen.command(k.code);
  const Screen want = seen.map();
  EXPECT_GT(seen.remembered(), 20);

  TempDir dir;
  QovarnPane t(dir, "--seed " + std::to_string(game.seed) + " --monsters 1");
  ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
  type_keys(t, game.seed, 1, game.keys);
  const Screen s = t.wait_for([&](const Screen &now) { return map_of(now) == want; });
  EXPECT_TRUE(screen_is(map_of(s), want)) << "seed " << game.seed;
  const position_t p = first_alive(g)->pos;
  EXPECT_NE(s[p.y + 1][p.x], first_alive(g)->symbol) << "the monster left behind is drawn";
  game_end(&g);
}

/* The eight moves by key. */
struct Move {
  char key;
  int dx, dy;
};
constexpr Move MOVES[] = {{'y', -1, -1}, {'k', 0, -1}, {'u', 1, -1}, {'h', -1, 0},
                          {'l', 1, 0},   {'b', -1, 1}, {'j', 0, 1},  {'n', 1, 1}};

/* A key that moves the player of g into rock, if any does. */
std::optional<Key> into_rock(const game_t &g)
{
  for (const Move &m : MOVES) {
    if (g.d.hardness[g.pc.pos.y + m.dy][g.pc.pos.x + m.dx] != 0)
      return letter(m.key);
  }
  return std::nullopt;
}

/* Keys for the game from seed that chase the first monster until one
 * monster is killed, with the game still on, if that happens within most
 * keys. */
std::vector<Key> chase_until_a_kill(uint32_t seed, uint32_t monsters, int most)
{
  game_t g;
  EXPECT_TRUE(game_start(&g, seed, monsters, false));
  std::vector<Key> keys;
  while (g.state == GAME_PLAYING && g.monsters_alive == monsters &&
         static_cast<int>(keys.size()) < most) {
    keys.push_back(letter(step_toward(&g, first_alive(g)->pos)));
    game_command(&g, command_for_key(keys.back().code));
  }
  const bool killed = g.state == GAME_PLAYING && g.monsters_alive == monsters - 1;
  game_end(&g);
  return killed ? keys : std::vector<Key>{};
}

TEST(View, TheStatusLineCountsTurnsAndMonsters)
{
  /* A key into rock takes no time; every chasing key steps or rests. */
  const Scripted game =
      first_scripted([](uint32_t seed) { return chase_until_a_kill(seed, 3, 40); });
  ASSERT_FALSE(game.keys.empty()) << "no seed kills a monster within 40 keys";
  game_t g;
  ASSERT_TRUE(game_start(&g, game.seed, 3, false));
  const std::optional<Key> blocked = into_rock(g);
  ASSERT_TRUE(blocked) << "open floor all round the player";
  game_command(&g, command_for_key(blocked->code));
  for (const Key &k : game.keys)
    game_command(&g, command_for_key(k.code));
  ASSERT_EQ(alive(g), 2u);
  game_end(&g);

  TempDir dir;
  QovarnPane t(dir, "--seed " + std::to_string(game.seed) + " --monsters 3");
  ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
  EXPECT_EQ(t.capture()[SCREEN_HEIGHT - 1], status_row(1, 0, 3, game.seed));
  t.send_keys({blocked->name});
  Screen s = t.wait_for([](const Screen &now) { return now[0] == row_of("Rock blocks the way."); });
  EXPECT_EQ(s[SCREEN_HEIGHT - 1], status_row(1, 0, 3, game.seed)) << show(s);
  std::vector<Key> typed = {*blocked};
  typed.insert(typed.end(), game.keys.begin(), game.keys.end());
  type_keys(t, game.seed, 3, typed); /* the blocked key again: it takes no time */
  const std::string want = status_row(1, static_cast<uint32_t>(game.keys.size()), 2, game.seed);
  s = t.wait_for([&](const Screen &now) { return now[SCREEN_HEIGHT - 1] == want; });
  EXPECT_EQ(s[SCREEN_HEIGHT - 1], want) << show(s);
}

/* Keys for the game from seed that walk to the first down staircase and
 * take it, if that happens within most keys. */
std::vector<Key> takes_the_stairs_down(uint32_t seed, uint32_t monsters, int most)
{
  game_t g;
  EXPECT_TRUE(game_start(&g, seed, monsters, false));
  std::vector<Key> keys;
  const position_t stair = g.d.downstair_list[0];
  while (g.state == GAME_PLAYING && g.depth == 1 && static_cast<int>(keys.size()) < most) {
    const bool there = g.pc.pos.x == stair.x && g.pc.pos.y == stair.y;
    keys.push_back(there ? letter('>') : letter(step_toward(&g, stair)));
    game_command(&g, command_for_key(keys.back().code));
  }
  const bool down = g.state == GAME_PLAYING && g.depth == 2;
  game_end(&g);
  return down ? keys : std::vector<Key>{};
}

TEST(View, AStaircaseDownLeadsOneDeeperToALevelNotYetSeen)
{
  const Scripted game =
      first_scripted([](uint32_t seed) { return takes_the_stairs_down(seed, 2, 80); });
  ASSERT_FALSE(game.keys.empty()) << "no seed reaches a staircase down";
  game_t g;
  ASSERT_TRUE(game_start(&g, game.seed, 2, false));
  Seen seen(&g);
  for (const Key &k : game.keys)
    seen.command(k.code);
  const Screen want = seen.map();
  const std::string status = status_row(2, static_cast<uint32_t>(game.keys.size()), 2,
                                        game.seed); /* the staircase is a turn too */

  TempDir dir;
  QovarnPane t(dir, "--seed " + std::to_string(game.seed) + " --monsters 2");
  ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
  type_keys(t, game.seed, 2, game.keys);
  const Screen s = t.wait_for(
      [&](const Screen &now) { return map_of(now) == want && now[SCREEN_HEIGHT - 1] == status; });
  EXPECT_TRUE(screen_is(map_of(s), want)) << "seed " << game.seed;
  EXPECT_EQ(s[SCREEN_HEIGHT - 1], status) << show(s);
  game_end(&g);
}

TEST(View, HelpAndTheHistoryTakeNoTime)
{
  /* Each screen's key, something on that screen, and the screen after a
   * key there must be the one before; then one rest must give the rules'
   * screen after one rest, every monster in view. */
  /* A seed whose player starts beside rock, for a message to repeat. */
  const Scripted game = first_scripted([](uint32_t seed) {
    game_t g;
    EXPECT_TRUE(game_start(&g, seed, 8, false));
    const std::optional<Key> blocked = into_rock(g);
    game_end(&g);
    return blocked ? std::vector<Key>{*blocked} : std::vector<Key>{};
  });
  ASSERT_FALSE(game.keys.empty()) << "no seed starts beside rock";
  const Key blocked = game.keys[0];
  game_t g;
  ASSERT_TRUE(game_start(&g, game.seed, 8, false));
  TempDir dir;
  QovarnPane t(dir, "--seed " + std::to_string(game.seed) + " --monsters 8 --reveal");
  ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
  t.send_keys({blocked.name, blocked.name});
  const Screen before =
      t.wait_for([](const Screen &now) { return now[0] == row_of("Rock blocks the way."); });
  ASSERT_EQ(before[0], row_of("Rock blocks the way.")) << show(before);
  const std::string greeting = told(g).text;
  game_command(&g, command_for_key(blocked.code));
  game_command(&g, command_for_key(blocked.code));

  /* The key that leaves moves the player, were it taken as a move. */
  struct Row {
    const char *name;
    std::string key;
    std::vector<std::string> top; /* the screen's first rows */
  };
  const Row rows[] = {
      {"help",
       "?",
       {row_of("Qovarn: kill every monster on the level.                  Any key goes back.")}},
      {"history",
       "C-p",
       {row_of("Messages, newest last. Any key goes back."), row_of(greeting),
        row_of("Rock blocks the way. (x2)"), row_of("")}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    t.send_keys({r.key});
    const auto shows_top = [&](const Screen &now) {
      return std::equal(r.top.begin(), r.top.end(), now.begin());
    };
    const Screen s = t.wait_for(shows_top);
    EXPECT_TRUE(shows_top(s)) << show(s);
    t.send_keys({"Left"});
    EXPECT_TRUE(screen_is(t.wait_for(before), before));
  }
  t.send_keys({"."});
  game_command(&g, COMMAND_REST);
  const Screen want = expected_map(&g);
  const Screen s = t.wait_for([&](const Screen &now) { return map_of(now) == want; });
  EXPECT_TRUE(screen_is(map_of(s), want));
  EXPECT_EQ(s[SCREEN_HEIGHT - 1], status_row(1, 1, alive(g), game.seed));
  game_end(&g);
}

/* The monsters the player of g sees, nearest first (in steps), ties in
 * reading order. */
std::vector<const character_t *> seen_monsters(const game_t &g)
{
  std::vector<const character_t *> seen;
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      const character_t *c = g.d.characters[y][x];
      if (g.d.pc_sight[y][x] && c && !c->player)
        seen.push_back(c);
    }
  }
  const auto steps = [&](const character_t *c) {
    return std::max(std::abs(c->pos.x - g.pc.pos.x), std::abs(c->pos.y - g.pc.pos.y));
  };
  std::stable_sort(seen.begin(), seen.end(),
                   [&](const character_t *a, const character_t *b) { return steps(a) < steps(b); });
  return seen;
}

/* The entries of the look screen s, below its title: a line too long for
 * a row goes on in rows indented by four, broken between words. */
std::vector<std::string> described(const Screen &s)
{
  std::vector<std::string> entries;
  for (size_t y = 1; y < s.size(); y++) {
    const std::string text = s[y].substr(0, s[y].find_last_not_of(' ') + 1);
    if (text.empty())
      break;
    if (text.rfind("    ", 0) == 0 && !entries.empty())
      entries.back() += " " + text.substr(4);
    else
      entries.push_back(text);
  }
  return entries;
}

TEST(View, LookDescribesEveryMonsterInSightNearestFirstAndTakesNoTime)
{
  /* A seed whose player, resting, soon sees two monsters or more. */
  const Scripted game = first_scripted([](uint32_t seed) {
    game_t g;
    EXPECT_TRUE(game_start(&g, seed, 20, false));
    std::vector<Key> keys;
    while (g.state == GAME_PLAYING && keys.size() < 15 && seen_monsters(g).size() < 2) {
      keys.push_back(letter('.'));
      game_command(&g, COMMAND_REST);
    }
    const bool found = g.state == GAME_PLAYING && seen_monsters(g).size() >= 2;
    game_end(&g);
    return found ? keys : std::vector<Key>{};
  });
  ASSERT_FALSE(game.keys.empty()) << "no seed shows two monsters within 15 rests";
  game_t g;
  ASSERT_TRUE(game_start(&g, game.seed, 20, false));
  for (size_t i = 0; i < game.keys.size(); i++)
    game_command(&g, COMMAND_REST);
  /* What each line must say, worked out from the rules' records. */
  std::vector<std::string> lines;
  for (const character_t *m : seen_monsters(g)) {
    char words[MONSTER_WORDS_SIZE];
    monster_describe(m, true, words, sizeof words);
    words[0] = static_cast<char>(toupper(words[0]));
    const int dx = m->pos.x - g.pc.pos.x;
    const int dy = m->pos.y - g.pc.pos.y;
    std::string where = dx == 0 ? "" : std::to_string(std::abs(dx)) + (dx > 0 ? " east" : " west");
    if (dy != 0)
      where += (where.empty() ? "" : ", ") + std::to_string(std::abs(dy)) +
               (dy > 0 ? " south" : " north");
    static constexpr const char *FIRST[] = {"does not move", "moves once", "moves twice"};
    lines.push_back(std::string(words) + " (" + where + "): speed " + std::to_string(m->speed) +
                    ", " + monster_pace(m->speed) + "; " + FIRST[game_moves_before_next(&g, m)] +
                    " before your next move.");
  }
  game_end(&g);

  TempDir dir;
  QovarnPane t(dir, "--seed " + std::to_string(game.seed) + " --monsters 20 --record game.rec");
  const Screen first = t.wait_for(shows_map);
  ASSERT_TRUE(shows_map(first));
  /* Monsters start out of sight: there is nothing to describe. */
  t.send_keys({"x"});
  const std::string none = "You see no monster. ";
  Screen s = t.wait_for([&](const Screen &now) { return now[0].substr(0, none.size()) == none; });
  ASSERT_EQ(s[0].substr(0, none.size()), none) << show(s);
  EXPECT_EQ(s[0].find("Depth 1"), std::string::npos) << "the line stands alone: " << show(s);
  EXPECT_TRUE(screen_is(Screen(s.begin() + 1, s.end()), Screen(first.begin() + 1, first.end())));

  type_keys(t, game.seed, 20, game.keys);
  const std::string status = status_row(1, static_cast<uint32_t>(game.keys.size()), 0, 0);
  const Screen before = t.wait_for([&](const Screen &now) {
    return now[SCREEN_HEIGHT - 1].substr(0, 16) == status.substr(0, 16);
  });
  /* tmux reads a lone ";" as the end of its command: "\\;" sends one. */
  for (const std::string key : {"x", "\\;"}) {
    SCOPED_TRACE(key);
    t.send_keys({key});
    const std::string title = row_of("You see " + std::to_string(lines.size()) +
                                     " monsters, nearest first. Any key goes back.");
    s = t.wait_for([&](const Screen &now) { return now[0] == title; });
    ASSERT_EQ(s[0], title) << show(s);
    EXPECT_EQ(described(s), lines) << show(s);
    t.send_keys({"l"}); /* a move, were it taken as one */
    EXPECT_TRUE(screen_is(t.wait_for(before), before));
  }
  t.send_keys({"Q", "y"});
  ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
  recording_t r;
  char error[512];
  ASSERT_TRUE(recording_read((dir.path() + "/game.rec").c_str(), &r, error, sizeof error)) << error;
  std::vector<int> want(game.keys.size(), '.');
  want.push_back('Q');
  EXPECT_EQ(std::vector<int>(r.keys, r.keys + r.key_count), want) << "look is not recorded";
  recording_free(&r);
}

/* The colours as the terminal counts them. */
enum { BLACK, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE };
/* A cell's look without its character. */
struct Look {
  bool bold, dim, reverse, underline;
  int foreground, background;
  bool operator==(const Look &) const = default;
};

Look look_of(const StyledCell &c)
{
  return {c.bold, c.dim, c.reverse, c.underline, c.foreground, c.background};
}

/* The map of a game's first screen as a pane shows it: each cell that
 * shows a character, whether the player sees it, and its look. */
struct MapCell {
  int x, y;
  char ch;
  bool in_sight, player;
  bool reach; /* underlined as a cell a monster shown could step onto before the next move */
  int kind;   /* a monster's smart, telepathic and tunnelling bits; -1 for no monster */
  Look look;
};

std::vector<MapCell> map_cells(const StyledScreen &styled, game_t *g)
{
  const Screen plain = expected_map(g);
  static uint8_t reach[MAP_HEIGHT][MAP_WIDTH];
  game_shown_reach(g, reach);
  std::vector<MapCell> cells;
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      const StyledCell &c = styled[y + 1][x];
      EXPECT_EQ(c.ch, plain[y][x]) << "(" << x << ", " << y << ")";
      const character_t *who = g->d.characters[y][x];
      const int kind =
          who && !who->player ? static_cast<int>(who->monster->characteristics & 7) : -1;
      if (c.ch != ' ')
        cells.push_back({x, y, c.ch, g->d.pc_sight[y][x] != 0, who && who->player, reach[y][x] != 0,
                         kind, look_of(c)});
    }
  }
  return cells;
}

/* Every cell out of sight looks unlike every cell in sight but the
 * player's, and the player unlike either. A cell marked as one a monster
 * could step onto carries the mark besides its look, and is left out. */
void expect_memory_and_player_stand_apart(const std::vector<MapCell> &cells)
{
  int remembered = 0;
  for (const MapCell &m : cells) {
    if (m.in_sight || m.reach)
      continue;
    remembered++;
    for (const MapCell &s : cells) {
      if (s.in_sight && !s.player && !s.reach && s.look == m.look) {
        ADD_FAILURE() << "'" << m.ch << "' out of sight at (" << m.x << ", " << m.y
                      << ") looks like '" << s.ch << "' in sight at (" << s.x << ", " << s.y << ")";
        return;
      }
    }
  }
  EXPECT_GT(remembered, 100);
  const auto player =
      std::find_if(cells.begin(), cells.end(), [](const MapCell &c) { return c.player; });
  ASSERT_NE(player, cells.end());
  for (const MapCell &c : cells) {
    if (!c.player && c.look == player->look) {
      ADD_FAILURE() << "'" << c.ch << "' at (" << c.x << ", " << c.y << ") looks like the player";
      return;
    }
  }
}

/* Keys for the game from seed that rest until the player sees a
 * staircase and monsters of at least kinds kinds (by their smart,
 * telepathic and tunnelling bits), if that happens within most rests. */
std::vector<Key> rests_until_seen(uint32_t seed, uint32_t monsters, int kinds, int most)
{
  game_t g;
  EXPECT_TRUE(game_start(&g, seed, monsters, false));
  std::vector<Key> keys;
  const auto seen = [&] {
    uint32_t seen_kinds = 0;
    for (uint32_t i = 0; i < g.monster_count; i++) {
      const character_t &m = g.monsters[i];
      if (m.alive && g.d.pc_sight[m.pos.y][m.pos.x])
        seen_kinds |= 1u << (m.monster->characteristics & 7);
    }
    bool stairs = false;
    for (uint32_t i = 0; i < g.d.upstair_count; i++)
      stairs = stairs || g.d.pc_sight[g.d.upstair_list[i].y][g.d.upstair_list[i].x];
    for (uint32_t i = 0; i < g.d.downstair_count; i++)
      stairs = stairs || g.d.pc_sight[g.d.downstair_list[i].y][g.d.downstair_list[i].x];
    return stairs && __builtin_popcount(seen_kinds) >= kinds;
  };
  while (g.state == GAME_PLAYING && !seen() && static_cast<int>(keys.size()) < most) {
    keys.push_back(letter('.'));
    game_command(&g, COMMAND_REST);
  }
  const bool found = g.state == GAME_PLAYING && seen();
  game_end(&g);
  return found ? keys : std::vector<Key>{};
}

TEST(View, EveryCellIsLegibleOnALightOrADarkBackground)
{
  /* The whole level, so that monsters, staircases and rooms, in sight and
   * out of it, are all on the screen; the colours read back are checked
   * against the common terminal emulator's, on its white or its black, or
   * on both when nothing says which the terminal has. The background is
   * what --light or --dark says, else what the terminal answers when asked
   * (a pane with colours of its own answers), else what COLORFGBG says. */
  enum Background { LIGHT, DARK, EITHER };
  struct Row {
    const char *name;
    std::vector<std::string> under;
    std::string options;
    std::string pane_style; /* the colours the pane answers with; none when empty */
    Background background;
  };
  const Row rows[] = {
      {"nothing said: legible on both", {}, "", "", EITHER},
      {"nothing said, 256 colours", {"env", "TERM=screen-256color"}, "", "", EITHER},
      {"--light, 8 colours", {}, "--light", "", LIGHT},
      {"--light, 256 colours", {"env", "TERM=screen-256color"}, "--light", "", LIGHT},
      {"--dark, 256 colours", {"env", "TERM=screen-256color"}, "--dark", "", DARK},
      {"COLORFGBG black on white", {"env", "COLORFGBG=0;15"}, "", "", LIGHT},
      {"COLORFGBG white on black", {"env", "COLORFGBG=15;0"}, "", "", DARK},
      {"the terminal's answer over COLORFGBG", {"env", "COLORFGBG=15;0"}, "", "bg=#ffffff", LIGHT},
      {"the terminal's answer, dark", {"env", "COLORFGBG=0;15"}, "", "bg=#300a24", DARK},
      {"--dark over the terminal's answer", {}, "--dark", "bg=#ffffff", DARK},
  };
  /* A staircase and monsters of two kinds in sight, once the player has
   * rested a while. */
  constexpr uint32_t MONSTERS = 40;
  const Scripted game =
      first_scripted([](uint32_t seed) { return rests_until_seen(seed, MONSTERS, 2, 15); });
  ASSERT_FALSE(game.keys.empty()) << "no seed shows two kinds of monster and a staircase";
  game_t g;
  ASSERT_TRUE(game_start(&g, game.seed, MONSTERS, false));
  for (const Key &k : game.keys)
    game_command(&g, command_for_key(k.code));
  const Screen plain = expected_map(&g);
  const std::string args = "--seed " + std::to_string(game.seed) + " --monsters " +
                           std::to_string(MONSTERS) + " --reveal ";
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    TmuxScreen t(qovarn_argv(args + r.options, r.under), {.dir = dir.path()}, r.pane_style);
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    game_t twin;
    ASSERT_TRUE(game_start(&twin, game.seed, MONSTERS, false));
    std::vector<int> codes;
    for (const Key &k : game.keys)
      codes.push_back(k.code);
    type_watched(t, &twin, names(game.keys), codes);
    game_end(&twin);
    const Screen s = t.wait_for([&](const Screen &now) { return map_of(now) == plain; });
    ASSERT_TRUE(screen_is(map_of(s), plain));
    const std::vector<MapCell> cells = map_cells(t.capture_styled(), &g);
    std::vector<bool> on_light;
    if (r.background != DARK)
      on_light.push_back(true);
    if (r.background != LIGHT)
      on_light.push_back(false);
    double least = 21;
    /* Each kind's colour in sight, to be kept out of sight. */
    std::map<int, int> hue_in_sight;
    for (const MapCell &c : cells) {
      if (c.kind >= 0 && c.in_sight)
        hue_in_sight[c.kind] = c.look.foreground;
    }
    int monsters_out_of_sight = 0;
    for (const MapCell &c : cells) {
      SCOPED_TRACE("(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") '" + c.ch + "'");
      EXPECT_EQ(c.look.background, -1);
      EXPECT_TRUE(!c.look.reverse || c.player || c.kind >= 0);
      for (bool light : on_light) {
        least = std::min(least, contrast(shown_colour(c.look.foreground, c.look.bold, light),
                                         light ? LIGHT_BACKGROUND : DARK_BACKGROUND));
      }
      if (c.player) {
        EXPECT_EQ(c.look.foreground, -1) << "the player in a colour of ours";
        EXPECT_TRUE(c.look.bold || c.look.reverse);
      }
      /* Dim darkens: on a light background it draws nothing apart; on a
       * dark one it is how memory looks, its colour kept. A monster is
       * never dimmed: out of sight it keeps its look, underlined. */
      EXPECT_EQ(c.look.dim, r.background == DARK && !c.in_sight && c.kind < 0);
      if (c.kind >= 0) {
        EXPECT_EQ(c.look.underline, !c.in_sight) << "kind " << c.kind;
        monsters_out_of_sight += c.in_sight ? 0 : 1;
        if (!c.in_sight && hue_in_sight.count(c.kind)) {
          EXPECT_EQ(c.look.foreground, hue_in_sight[c.kind]) << "kind " << c.kind << "'s hue";
        }
      }
    }
    EXPECT_GE(least, 3.0) << "the least contrast on the screen";
    EXPECT_GT(monsters_out_of_sight, 10);
    expect_memory_and_player_stand_apart(cells);
    t.send_keys({"Q", "y"});
    EXPECT_EQ(t.wait_for_exit(), 0);
  }
  game_end(&g);
}

TEST(View, WithoutColourMemoryAndSightStillDifferAndThePlayerStandsOut)
{
  /* NO_COLOR or a terminal without colours: attributes alone. Dim where
   * it shows (a dark background on a terminal that has it); else bold
   * sight, underlined memory, and the player reversed. */
  struct Row {
    const char *name;
    std::vector<std::string> under;
    std::string options;
  };
  const Row rows[] = {
      {"NO_COLOR set", {"env", "NO_COLOR=1"}, ""},
      {"NO_COLOR set, light", {"env", "NO_COLOR=1"}, "--light"},
      {"NO_COLOR set, dark", {"env", "NO_COLOR=1"}, "--dark"},
      {"a terminal without colour or dim", {"env", "TERM=vt100"}, ""},
  };
  game_t g;
  ASSERT_TRUE(game_start(&g, 2027, 8, false));
  const Screen plain = expected_map(&g);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    QovarnPane t(dir, "--seed 2027 --monsters 8 --reveal " + r.options, SCREEN_WIDTH, SCREEN_HEIGHT,
                 r.under);
    const Screen s = t.wait_for([&](const Screen &now) { return map_of(now) == plain; });
    ASSERT_TRUE(screen_is(map_of(s), plain));
    const std::vector<MapCell> cells = map_cells(t.capture_styled(), &g);
    for (const MapCell &c : cells) {
      EXPECT_EQ(c.look.foreground, -1) << "a colour at (" << c.x << ", " << c.y << ")";
      EXPECT_EQ(c.look.background, -1);
    }
    expect_memory_and_player_stand_apart(cells);
    /* Bold alone is a pixel's width on a light background: memory differs
     * from sight in more than that. */
    const auto unbolded = [](Look l) {
      l.bold = false;
      return l;
    };
    for (const MapCell &m : cells) {
      if (m.in_sight || m.kind >= 0)
        continue;
      for (const MapCell &c : cells) {
        if (c.in_sight && !c.player && unbolded(c.look) == unbolded(m.look)) {
          ADD_FAILURE() << "(" << m.x << ", " << m.y << ") out of sight differs from (" << c.x
                        << ", " << c.y << ") in sight by bold alone";
          break;
        }
      }
    }
    /* Quit, rather than leave a game that the pane's end would save. */
    t.send_keys({"Q", "y"});
    EXPECT_EQ(t.wait_for_exit(), 0);
  }
  game_end(&g);
}

TEST(View, QAsksFirstAndUnknownKeysPointToHelp)
{
  /* Only the keys the rules take are recorded: not Q answered with n, not
   * help or the history, but the unknown key and the Q answered with y. */
  TempDir dir;
  QovarnPane t(dir, "--seed 2027 --monsters 8 --record game.rec");
  const Screen first = t.wait_for(shows_map);
  ASSERT_TRUE(shows_map(first));
  t.send_keys({"Q"});
  Screen s = t.wait_for([](const Screen &now) {
    return now[0] == row_of("Really quit? y quits, any other key goes back.");
  });
  ASSERT_EQ(s[0], row_of("Really quit? y quits, any other key goes back.")) << show(s);
  t.send_keys({"n"});
  EXPECT_TRUE(screen_is(t.wait_for(first), first));
  t.send_keys({"?", "Enter", "C-p", "Enter", "z"});
  s = t.wait_for(
      [](const Screen &now) { return now[0] == row_of("Unknown key: press ? for help."); });
  EXPECT_EQ(s[0], row_of("Unknown key: press ? for help.")) << show(s);
  EXPECT_EQ(map_of(s), map_of(first));
  t.send_keys({"Q", "y"});
  EXPECT_EQ(t.wait_for_exit(), 0) << t.error_output();
  EXPECT_TRUE(t.settings_kept());

  recording_t r;
  char error[512];
  ASSERT_TRUE(recording_read((dir.path() + "/game.rec").c_str(), &r, error, sizeof error)) << error;
  EXPECT_EQ(std::vector<int>(r.keys, r.keys + r.key_count), (std::vector<int>{'z', 'Q'}));
  recording_free(&r);
  QovarnPane replay(dir, "--replay game.rec");
  EXPECT_EQ(replay.wait_for_exit(), 0) << replay.error_output();
}

TEST(View, RecordingsMadeBeforeTheScreensKeysReplayToTheirEnd)
{
  /* Before help, the history and the quit question, ? and Ctrl-P were
   * keys that meant nothing and Q quit at once; such recordings must play
   * as they did: the one to its lose screen, the other to its quit. */
  const Scripted game =
      first_scripted([](uint32_t seed) { return rests_until_lost(seed, 12, 30, RULES_FIRST); });
  ASSERT_FALSE(game.keys.empty()) << "no seed lost within 30 rests";
  const std::string head =
      "qovarn-recording 1\nseed " + std::to_string(game.seed) + "\nmonsters 12\nlevel new\n";
  std::string lost = head + "key 63\nkey 16\n";
  for (size_t i = 0; i < game.keys.size(); i++)
    lost += std::string(i == 1 ? "key 63\nkey 120\n" : "") + "key 46\n";
  TempDir dir;
  dir.write("lost.rec", lost + "end\n");
  dir.write("quit.rec", head + "key 63\nkey 16\nkey 46\nkey 81\nend\n");

  QovarnPane to_lose(dir, "--replay lost.rec");
  const Screen s = past_the_death(to_lose);
  EXPECT_TRUE(shows_banner(s, lose_string)) << to_lose.error_output() << show(s);
  to_lose.send_keys({"Enter"});
  EXPECT_EQ(to_lose.wait_for_exit(), 0) << to_lose.error_output();

  QovarnPane to_quit(dir, "--replay quit.rec");
  EXPECT_EQ(to_quit.wait_for_exit(), 0) << to_quit.error_output();
  EXPECT_TRUE(to_quit.settings_kept());
}

/* The program run with no terminal at all: standard input /dev/null,
 * output and errors caught, TERM unset, in dir, which is also its HOME. */
RunResult run_without_terminal(const TempDir &dir, const std::string &args)
{
  return run_program(qovarn_argv(args), environment({"TERM", "HOME"}, {"HOME=" + dir.path()}),
                     dir.path());
}

TEST(Program, RefusalsComeFirstAsOneErrorLine)
{
  TempDir dir;
  const std::string head = RECORDING_HEADER "\nseed 3\nmonsters 2\nlevel new\n";
  std::ofstream(dir.path() + "/damaged.rec") << head << "key 1O8\nend\n";
  std::ofstream(dir.path() + "/later.rec") << "qovarn-recording 3 rules 4\nseed 3\nmonsters 2\n"
                                           << "level new\nkey 46\nend\n";
  struct Row {
    const char *name;
    std::string args;
    std::string error;
  };
  const Row rows[] = {
      {"an unknown option", "--bogus", "Error: unknown option \"--bogus\" (see --help)"},
      {"a bad number", "--monsters lots",
       "Error: --monsters wants a number from 0 to 1000, not \"lots\""},
      {"a missing recording", "--replay none.rec",
       "Error: Cannot open recording none.rec: No such file or directory"},
      {"a damaged recording", "--replay damaged.rec",
       "Error: recording damaged.rec is damaged at line 5: expected \"key N\" or \"end\""},
      {"a recording of rules to come", "--replay later.rec",
       "Error: recording later.rec is played under rules 4, which this qovarn does not know: it "
       "knows rules 1 to 3"},
      {"no terminal", "--seed 4", "Error: qovarn needs a terminal for its input and output"},
      {"an option where a value should be", "--record --seed 5",
       "Error: --record needs a value (see --help)"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const RunResult run = run_without_terminal(dir, r.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, r.error + "\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/.qovarn"));
}

TEST(Program, UnprintableBytesOfAnArgumentAreEscaped)
{
  TempDir dir;
  const RunResult run =
      run_program({QOVARN, "--replay", "\033[2Jgame\n.rec"},
                  environment({"TERM", "HOME"}, {"HOME=" + dir.path()}), dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "Error: Cannot open recording \\033[2Jgame\\n.rec: No such file or directory\n");
}

TEST(Program, AnOutputThatCannotBeWrittenIsAnError)
{
  TempDir dir;
  for (const char *option : {"--help", "--version", "--scores"}) {
    SCOPED_TRACE(option);
    const RunResult run =
        run_program({"sh", "-c", std::string("exec \"$0\" ") + option + " >/dev/full", QOVARN},
                    environment({"TERM", "HOME"}, {"HOME=" + dir.path()}), dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: Cannot write to standard output: No space left on device\n");
  }
}

TEST(Program, HelpNamesEveryOptionAndVersionPrintsOneLine)
{
  TempDir dir;
  const RunResult help = run_without_terminal(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char *option :
       {"--seed N", "--monsters N", "--load", "--save", "--record FILE", "--overwrite",
        "--replay FILE", "--export-html FILE PAGE", "--reveal", "--light, --dark", "--scores",
        "--discard", "-h, --help", "--version", "--seed=5"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;

  const RunResult short_help = run_without_terminal(dir, "-h");
  EXPECT_EQ(short_help.status, 0);
  EXPECT_EQ(short_help.out, help.out);

  const RunResult version = run_without_terminal(dir, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_TRUE(std::regex_match(version.out, std::regex("qovarn [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
}

} // namespace
