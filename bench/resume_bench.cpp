/*
 * Resuming a saved game, against the game's length. A game of `keys` keys
 * (rests, on a seed whose player lives through them all) is saved as the
 * game saves it; each iteration then reads the saved game and takes the
 * game up from its state, as qovarn does when run alone: the time should
 * hardly grow with the keys, which are read but not played. Beside it,
 * the same game resumed the old way, its keys played through the rules,
 * for the shorter lengths only: that grows with every key. The player sees
 * the game back once its first screen is drawn, so the last variant draws
 * it too, whole, on a curses screen that writes to no terminal. And the
 * state laid out before every key typed, which the game keeps for a signal
 * that cuts a key short.
 */
#include "game_rules.h"
#include "game_snapshot.h"
#include "keys.h"
#include "map_memory.h"
#include "message_log.h"
#include "play.h"
#include "saved_game.h"
#include "words.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

constexpr uint32_t MONSTERS = 10;
constexpr uint32_t LONGEST = 100000; /* keys of the longest game timed */
constexpr int REST_KEY = '.';

/* The first seed whose player lives through keys rests among MONSTERS
 * monsters, or 0. */
uint32_t surviving_seed(uint32_t keys)
{
  for (uint32_t seed = 1; seed < 2000; seed++) {
    game_t g;
    if (!game_start(&g, seed, MONSTERS, false))
      return 0;
    for (uint32_t i = 0; i < keys && g.state == GAME_PLAYING; i++)
      game_command(&g, COMMAND_REST);
    const bool alive = g.state == GAME_PLAYING;
    game_end(&g);
    if (alive)
      return seed;
  }
  return 0;
}

/* The game of seed after keys rests, saved at path as the game saves it
 * (the player's memory is left unseen: it costs the same either way). */
bool save_game(const std::string &path, uint32_t seed, uint32_t keys)
{
  game_t g;
  saved_game_t save;
  if (!game_start(&g, seed, MONSTERS, false) ||
      !saved_game_begin(&save, RULES_LATEST, seed, MONSTERS, nullptr))
    return false;
  message_log_t log = {};
  char message[MESSAGE_SIZE];
  words_turn(&g, message);
  message_log_add(&log, message);
  for (uint32_t i = 0; i < keys; i++) {
    game_command(&g, command_for_key(REST_KEY));
    words_turn(&g, message);
    message_log_add(&log, message);
    saved_game_add_key(&save, REST_KEY);
  }
  map_memory_t memory;
  map_memory_init(&memory);
  char *text = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&text, &size);
  bool saved = f && game_snapshot_write(f, &g, &memory, &log, message, false);
  if (f)
    fclose(f);
  saved_game_set_state(&save, text, size);
  char error[512];
  saved = saved && saved_game_write(path.c_str(), &save, error, sizeof error);
  saved_game_free(&save);
  game_end(&g);
  return saved;
}

/* A saved game of state.range(0) keys in a file of its own. */
struct SavedFile {
  std::string path;
  bool ok = false;
  explicit SavedFile(uint32_t keys)
  {
    char dir[] = "/tmp/resume_bench.XXXXXX";
    if (!mkdtemp(dir))
      return;
    path = std::string(dir) + "/game";
    /* One game for every length: its first keys are the shorter games. */
    static const uint32_t seed = surviving_seed(LONGEST);
    ok = seed != 0 && save_game(path, seed, keys);
  }
  ~SavedFile()
  {
    if (path.empty())
      return;
    unlink(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
  }
};

/* The saved game at path read and its game taken up, as qovarn does, into
 * p; false when it does not resume. */
bool resume(const std::string &path, play_t *p)
{
  char error[512];
  saved_game_t save;
  game_snapshot_t st;
  uint32_t line = 0;
  const bool read = saved_game_read(path.c_str(), &save, error, sizeof error) == SAVED_GAME_READ;
  const bool taken = read &&
                     !saved_game_state(&save, &st, &line) && play_restore(p, &st, false);
  saved_game_free(&save);
  return taken;
}

/* A game's play is too big for the stack to spare. */
play_t resumed;

void BM_ResumeFromState(benchmark::State &state)
{
  SavedFile file(static_cast<uint32_t>(state.range(0)));
  if (!file.ok) {
    state.SkipWithError("no game to save");
    return;
  }
  for (auto _ : state) {
    if (!resume(file.path, &resumed)) {
      state.SkipWithError("the saved game does not resume");
      return;
    }
    benchmark::DoNotOptimize(resumed.game.player_turns);
    play_free(&resumed);
  }
}

void BM_ResumeToFirstScreen(benchmark::State &state)
{
  SavedFile file(static_cast<uint32_t>(state.range(0)));
  if (!file.ok) {
    state.SkipWithError("no game to save");
    return;
  }
  for (auto _ : state) {
    if (!resume(file.path, &resumed)) {
      state.SkipWithError("the saved game does not resume");
      break;
    }
    play_set_looks(&resumed, BACKGROUND_DARK, 256, true, CELL_DEFAULT_COLOUR);
    if (play_show(&resumed) == PLAY_NO_MEMORY) {
      state.SkipWithError("the saved game does not show");
      break;
    }
    benchmark::DoNotOptimize(resumed.screen.cells[0][0].ch);
    play_free(&resumed);
  }
}

void BM_ResumeByReplay(benchmark::State &state)
{
  SavedFile file(static_cast<uint32_t>(state.range(0)));
  if (!file.ok) {
    state.SkipWithError("no game to save");
    return;
  }
  char error[512];
  for (auto _ : state) {
    saved_game_t save;
    game_t g;
    if (saved_game_read(file.path.c_str(), &save, error, sizeof error) != SAVED_GAME_READ ||
        !game_start(&g, save.game.seed, save.game.monsters, false)) {
      state.SkipWithError("the saved game does not resume");
      return;
    }
    for (uint32_t i = 0; i < save.game.key_count; i++)
      game_command(&g, command_for_key(save.game.keys[i]));
    benchmark::DoNotOptimize(g.player_turns);
    game_end(&g);
    saved_game_free(&save);
  }
}

/* What qovarn --check does before it compares the game with its state:
 * the game started afresh and every key played through the rules and the
 * view, as a saved game's keys are, the player's memory following. */
void BM_CheckByReplay(benchmark::State &state)
{
  SavedFile file(static_cast<uint32_t>(state.range(0)));
  if (!file.ok) {
    state.SkipWithError("no game to save");
    return;
  }
  char error[512];
  saved_game_t save;
  if (saved_game_read(file.path.c_str(), &save, error, sizeof error) != SAVED_GAME_READ) {
    state.SkipWithError("the saved game does not read");
    return;
  }
  for (auto _ : state) {
    if (!play_start(&resumed, save.game.rules, save.game.seed, save.game.monsters, false, nullptr,
                    false)) {
      state.SkipWithError("out of memory");
      break;
    }
    bool followed = play_follow(&resumed);
    for (uint32_t i = 0; i < save.game.key_count && resumed.game.state == GAME_PLAYING; i++) {
      play_take(&resumed, save.game.keys[i]);
      followed = followed && play_follow(&resumed);
    }
    benchmark::DoNotOptimize(followed);
    play_free(&resumed);
  }
  saved_game_free(&save);
  state.counters["keys"] = static_cast<double>(state.range(0));
}

/* The state laid out as a game keeps it before each key typed, so that a
 * signal that cuts the key's command short saves the game as it stood:
 * a cost on every key, against the monsters of the level. */
void BM_StateBeforeAKey(benchmark::State &state)
{
  game_t g;
  if (!game_start(&g, 1, static_cast<uint32_t>(state.range(0)), false)) {
    state.SkipWithError("out of memory");
    return;
  }
  map_memory_t memory;
  map_memory_init(&memory);
  if (!map_memory_update(&memory, &g.d)) {
    state.SkipWithError("out of memory");
    return;
  }
  message_log_t log = {};
  char message[MESSAGE_SIZE];
  words_turn(&g, message);
  message_log_add(&log, message);
  size_t bytes = 0;
  for (auto _ : state) {
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    const bool laid_out = f && game_snapshot_write(f, &g, &memory, &log, message, false);
    if (f)
      fclose(f);
    if (!laid_out)
      state.SkipWithError("could not lay the state out");
    bytes = size;
    free(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["placed"] = g.monster_count;
  map_memory_free(&memory);
  game_end(&g);
}

} // namespace

BENCHMARK(BM_CheckByReplay)
    ->ArgName("keys")
    ->Arg(10000)
    ->Arg(LONGEST)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResumeFromState)
    ->ArgName("keys")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(LONGEST)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResumeToFirstScreen)
    ->ArgName("keys")
    ->Arg(100)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StateBeforeAKey)
    ->ArgName("monsters")
    ->Arg(10)
    ->Arg(MAX_MONSTERS)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResumeByReplay)->ArgName("keys")->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
