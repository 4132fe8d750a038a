/*
 * Prints what seeds and recordings give, one line each, so that the
 * terminal's build and the browser's (run under node) can be compared
 * line by line: the same series of rand() from a seed, the same level, and
 * the same game at the end of the same keys.
 *
 *   same_series series SEED...       a digest of the first million values
 *   same_series levels FIRST LAST    a digest of each seed's level
 *   same_series games HOME FILE...   each recording replayed, HOME holding
 *                                    the saved level of those that need it
 *   same_series wander FIRST LAST    for each seed, a game of the latest
 *                                    rules played by a fixed key pattern
 *
 * Digests are written as 64-bit numbers in full: in the browser long is 32
 * bits, so nothing here is held in a long.
 */
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game_rules.h"
#include "generator.h"
#include "keys.h"
#include "recording.h"
#include "save_file.h"

static constexpr uint32_t SERIES_LENGTH = 1000000;
static constexpr uint64_t FNV_OFFSET = 1469598103934665603ull;
static constexpr uint64_t FNV_PRIME = 1099511628211ull;

static void mix(uint64_t *h, const void *p, size_t n)
{
  const unsigned char *b = static_cast<const unsigned char *>(p);
  for (size_t i = 0; i < n; i++) {
    *h ^= b[i];
    *h *= FNV_PRIME;
  }
}

static void mix_value(uint64_t *h, int64_t v)
{
  mix(h, &v, sizeof v);
}

static uint32_t number(const char *text)
{
  return static_cast<uint32_t>(strtoull(text, nullptr, 10));
}

static void print_series(uint32_t seed)
{
  srand(seed);
  uint64_t h = FNV_OFFSET;
  int32_t first = 0;
  int32_t last = 0;
  for (uint32_t i = 0; i < SERIES_LENGTH; i++) {
    last = rand();
    first = i == 0 ? last : first;
    mix_value(&h, last);
  }
  printf("series %" PRIu32 " %016" PRIx64 " first %" PRId32 " last %" PRId32 "\n", seed, h, first,
         last);
}

static void print_level(uint32_t seed)
{
  dungeon_t d;
  srand(seed);
  gen_random_dungeon(&d);
  printf("level %" PRIu32 " %016" PRIx64 " rooms %" PRIu32 "\n", seed, dungeon_digest(&d),
         static_cast<uint32_t>(d.room_count));
  free_dungeon(&d);
}

/* The game as it stands: its counts, and a digest of the level, the
 * generator and every character's cell, clock and life. */
static void print_game(const char *name, const game_t *g, uint32_t used)
{
  uint64_t h = FNV_OFFSET;
  mix_value(&h, static_cast<int64_t>(dungeon_digest(&g->d)));
  mix(&h, g->random.words, sizeof g->random.words);
  mix(&h, g->d.pc_sight, sizeof g->d.pc_sight);
  mix_value(&h, g->pc.pos.x), mix_value(&h, g->pc.pos.y), mix_value(&h, g->pc.next_turn);
  for (uint32_t i = 0; i < g->monster_count; i++) {
    const character_t &m = g->monsters[i];
    mix_value(&h, m.pos.x), mix_value(&h, m.pos.y), mix_value(&h, m.next_turn);
    mix_value(&h, m.alive), mix_value(&h, m.speed), mix_value(&h, m.symbol);
  }
  printf("game %s keys %" PRIu32 " state %d depth %" PRIu32 " turns %" PRIu32 " kills %" PRIu32
         " %016" PRIx64 "\n",
         name, used, static_cast<int>(g->state), g->depth, g->player_turns, g->kills, h);
}

static bool print_recording(const char *path)
{
  recording_t r;
  char error[512];
  if (!recording_read(path, &r, error, sizeof error)) {
    fprintf(stderr, "%s\n", error);
    return false;
  }
  game_t g;
  if (!game_start_as(&g, r.rules, r.seed, r.monsters, r.load, nullptr)) {
    recording_free(&r);
    return false;
  }
  uint32_t used = 0;
  while (used < r.key_count && g.state == GAME_PLAYING)
    game_command(&g, command_for_key(r.keys[used++]));
  const char *name = strrchr(path, '/');
  print_game(name ? name + 1 : path, &g, used);
  game_end(&g);
  recording_free(&r);
  return true;
}

/* A game under the latest rules played by a pattern of moves, runs, rests
 * and staircases that depends on the turn alone. */
static bool print_wander(uint32_t seed)
{
  static const int PATTERN[] = {'l', 'j', 'L', '.', 'h', 'K', 'y', 'n', '>', 'H',
                                'R', 'b', 'J', 'u', 'k', 'Y', '<', 'N', 'U', 'B'};
  static constexpr uint32_t KEYS = 400;
  static constexpr uint32_t WANDER_MONSTERS = 3;
  game_t g;
  if (!game_start(&g, seed, WANDER_MONSTERS, false))
    return false;
  uint32_t used = 0;
  while (used < KEYS && g.state == GAME_PLAYING)
    game_command(&g, command_for_key(PATTERN[(used++ * 7) % (sizeof PATTERN / sizeof *PATTERN)]));
  char name[32];
  snprintf(name, sizeof name, "wander-%" PRIu32, seed);
  print_game(name, &g, used);
  game_end(&g);
  return true;
}

int main(int argc, char **argv)
{
  if (argc < 2) {
    fprintf(stderr, "usage: same_series series|levels|games|wander ...\n");
    return 2;
  }
  const char *what = argv[1];
  if (strcmp(what, "series") == 0) {
    for (int i = 2; i < argc; i++)
      print_series(number(argv[i]));
  } else if (strcmp(what, "levels") == 0 && argc == 4) {
    for (uint32_t seed = number(argv[2]); seed <= number(argv[3]); seed++)
      print_level(seed);
  } else if (strcmp(what, "wander") == 0 && argc == 4) {
    for (uint32_t seed = number(argv[2]); seed <= number(argv[3]); seed++) {
      if (!print_wander(seed))
        return 1;
    }
  } else if (strcmp(what, "games") == 0 && argc >= 3) {
    setenv("HOME", argv[2], 1);
    for (int i = 3; i < argc; i++) {
      if (!print_recording(argv[i]))
        return 1;
    }
  } else {
    fprintf(stderr, "same_series: unknown request %s\n", what);
    return 2;
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
