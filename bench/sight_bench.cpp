/*
 * The player's sight, by each version's rule, from every open cell of a
 * generated level in turn: what a step costs the rules. Shadowcasting
 * casts once more from every floor cell it lights, to keep sight
 * symmetric; the lines cast one ray a cell.
 */
#include "sight.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "generator.h"

namespace {

void BM_Sight(benchmark::State &state)
{
  const sight_rule_t rule = static_cast<sight_rule_t>(state.range(0));
  dungeon_t d = {};
  srand(7);
  gen_random_dungeon(&d);
  std::vector<position_t> open;
  for (int y = 1; y < MAP_HEIGHT - 1; y++) {
    for (int x = 1; x < MAP_WIDTH - 1; x++) {
      if (d.hardness[y][x] == 0)
        open.push_back({.x = static_cast<uint8_t>(x), .y = static_cast<uint8_t>(y)});
    }
  }
  size_t next = 0;
  for (auto _ : state) {
    d.player_pos = open[next];
    next = (next + 1) % open.size();
    sight_fill(&d, rule);
    benchmark::DoNotOptimize(d.pc_sight);
  }
  free_dungeon(&d);
}

} // namespace

BENCHMARK(BM_Sight)->ArgName("rule")->Arg(SIGHT_LINES)->Arg(SIGHT_SHADOWCAST);

BENCHMARK_MAIN();
