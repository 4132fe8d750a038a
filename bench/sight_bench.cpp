/*
 * The player's sight from every floor cell of the benchmarks' levels in
 * turn, the levels the distance maps use, by each version's rule, beside
 * libtcod's field of view at the same radius on the same cells:
 *
 *   sight/qovarn               our shadowcasting (the latest rules), with
 *                              its cast back from every floor cell it lights
 *   sight/libtcod_symmetric    TCOD_map_compute_fov, FOV_SYMMETRIC_SHADOWCAST
 *   sight/libtcod_basic        the same, FOV_BASIC
 *   sight_lines/qovarn         the first rules' lines
 *
 * Walls are lit in every one. The rules differ (ours keeps a floor cell
 * only when lit floor joins it to the player both ways), so the sets are
 * not compared: what is measured is a fill's time. After the usual table
 * the program prints libtcod's times over ours, from the same run.
 */
#include "sight.h"

#include <benchmark/benchmark.h>
#include <libtcod.h>

#include <vector>

#include "bench_levels.h"
#include "ratio_report.h"

namespace {

/* Each floor cell of each level, the level's index beside it. */
struct Viewpoint {
  size_t level;
  position_t cell;
};

const std::vector<Viewpoint> &viewpoints()
{
  static const std::vector<Viewpoint> all = [] {
    std::vector<Viewpoint> made;
    const std::vector<dungeon_t> &levels = bench_levels();
    for (size_t i = 0; i < levels.size(); i++)
      for (int y = 1; y < MAP_HEIGHT - 1; y++)
        for (int x = 1; x < MAP_WIDTH - 1; x++)
          if (levels[i].hardness[y][x] == 0)
            made.push_back({i, {.x = static_cast<uint8_t>(x), .y = static_cast<uint8_t>(y)}});
    return made;
  }();
  return all;
}

void ours(benchmark::State &state, sight_rule_t rule)
{
  /* Copies, since sight writes into the level. */
  std::vector<dungeon_t> levels = bench_levels();
  const std::vector<Viewpoint> &all = viewpoints();
  size_t next = 0;
  for (auto _ : state) {
    const Viewpoint &v = all[next];
    next = next + 1 == all.size() ? 0 : next + 1;
    dungeon_t &d = levels[v.level];
    d.player_pos = v.cell;
    sight_fill(&d, rule);
    benchmark::DoNotOptimize(d.pc_sight);
  }
}

void libtcod(benchmark::State &state, TCOD_fov_algorithm_t algorithm)
{
  const std::vector<dungeon_t> &levels = bench_levels();
  std::vector<TCOD_Map *> maps;
  for (const dungeon_t &d : levels) {
    TCOD_Map *map = TCOD_map_new(MAP_WIDTH, MAP_HEIGHT);
    for (int y = 0; y < MAP_HEIGHT; y++)
      for (int x = 0; x < MAP_WIDTH; x++)
        TCOD_map_set_properties(map, x, y, d.hardness[y][x] == 0, d.hardness[y][x] == 0);
    maps.push_back(map);
  }
  const std::vector<Viewpoint> &all = viewpoints();
  size_t next = 0;
  for (auto _ : state) {
    const Viewpoint &v = all[next];
    next = next + 1 == all.size() ? 0 : next + 1;
    TCOD_map_compute_fov(maps[v.level], v.cell.x, v.cell.y, SIGHT_RADIUS, true, algorithm);
    benchmark::ClobberMemory();
  }
  for (TCOD_Map *map : maps)
    TCOD_map_delete(map);
}

const bool registered = [] {
  const std::string radius = "radius_" + std::to_string(SIGHT_RADIUS);
  benchmark::RegisterBenchmark(("sight/qovarn/" + radius).c_str(), ours, SIGHT_SHADOWCAST);
  benchmark::RegisterBenchmark(("sight/libtcod_symmetric/" + radius).c_str(), libtcod,
                               FOV_SYMMETRIC_SHADOWCAST);
  benchmark::RegisterBenchmark(("sight/libtcod_basic/" + radius).c_str(), libtcod, FOV_BASIC);
  benchmark::RegisterBenchmark(("sight_lines/qovarn/" + radius).c_str(), ours, SIGHT_LINES);
  return true;
}();

} // namespace

int main(int argc, char **argv)
{
  return ratio_report::run(argc, argv, "sights");
}
