/*
 * One monster_move call on generated levels, for a smart and for a dumb
 * monster, beside the distance-map run a smart call contains. Each monster
 * is telepathic and stands in the last room made, so its target is the
 * player's cell and a smart one always has a path to descend.
 */
#include "distance_map.h"
#include "generator.h"
#include "movement_logic.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace {

/* Enough levels that one layout's luck does not decide the figure. */
constexpr unsigned LEVEL_COUNT = 8;

struct Level {
  dungeon_t d{};
  position_t monster_cell{};

  explicit Level(unsigned seed)
  {
    srand(seed);
    gen_random_dungeon(&d);
    if (d.room_count > 0) {
      const room_t &r = d.room_list[d.room_count - 1];
      monster_cell = position_t{.x = static_cast<uint8_t>(r.x + r.w / 2),
                                .y = static_cast<uint8_t>(r.y + r.h / 2)};
    }
  }
  ~Level() { free_dungeon(&d); }
  Level(const Level &) = delete;
  Level &operator=(const Level &) = delete;
};

/* Built once for the whole program; each level is about 17 KiB. */
const std::array<std::unique_ptr<Level>, LEVEL_COUNT> &levels()
{
  static const auto all = [] {
    std::array<std::unique_ptr<Level>, LEVEL_COUNT> made;
    for (unsigned i = 0; i < LEVEL_COUNT; i++) {
      made[i] = std::make_unique<Level>(i + 1);
    }
    return made;
  }();
  return all;
}

bool levels_have_rooms(benchmark::State &state)
{
  for (const auto &level : levels()) {
    if (level->d.room_count == 0) {
      state.SkipWithError("the generator made a level without rooms");
      return false;
    }
  }
  return true;
}

/* The distance map alone, from the player's cell; argument: the limit. */
void BM_DistanceMapRun(benchmark::State &state)
{
  if (!levels_have_rooms(state)) {
    return;
  }
  const int limit = static_cast<int>(state.range(0));
  uint32_t dist[MAP_HEIGHT][MAP_WIDTH];
  unsigned i = 0;
  for (auto _ : state) {
    dungeon_t &d = levels()[i++ % LEVEL_COUNT]->d;
    dijkstra_from_pos(&d, dist, limit, d.player_pos.x, d.player_pos.y);
    benchmark::DoNotOptimize(dist);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DistanceMapRun)->Arg(1)->Arg(255);

/* One monster_move call; the monster's characteristics in bits. */
void monster_move_on_levels(benchmark::State &state, uint32_t bits)
{
  if (!levels_have_rooms(state)) {
    return;
  }
  monster_t m{.characteristics = bits, .last_seen = {}};
  character_t c{};
  c.monster = &m;
  srand(1);
  unsigned i = 0;
  for (auto _ : state) {
    Level &level = *levels()[i++ % LEVEL_COUNT];
    c.pos = level.monster_cell;
    benchmark::DoNotOptimize(monster_move(&level.d, &c));
  }
}

/* Argument: 1 for a tunnelling monster (limit 255), 0 for one on floor. */
void BM_SmartMove(benchmark::State &state)
{
  const uint32_t tunnel = state.range(0) ? NPC_TUNNEL : 0;
  monster_move_on_levels(state, NPC_SMART | NPC_TELE | tunnel);
}
BENCHMARK(BM_SmartMove)->Arg(0)->Arg(1);

/* A straight step at the player: no draw, no distance map. */
void BM_DumbMove(benchmark::State &state)
{
  monster_move_on_levels(state, NPC_TELE);
}
BENCHMARK(BM_DumbMove);

/* A dumb monster out of sight: a random step over floor, two draws an
 * attempt. */
void BM_DumbRandomStep(benchmark::State &state)
{
  monster_move_on_levels(state, 0);
}
BENCHMARK(BM_DumbRandomStep);

} // namespace

BENCHMARK_MAIN();
