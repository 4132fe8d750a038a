/*
 * The benchmarks' levels: the generator's, from seeds 1000 to 1015. They
 * live as long as the program.
 */
#include "bench_levels.h"

#include <cstdlib>

#include "generator.h"

const std::vector<dungeon_t> &bench_levels()
{
  static const std::vector<dungeon_t> all = [] {
    std::vector<dungeon_t> made(BENCH_LEVELS);
    for (unsigned i = 0; i < BENCH_LEVELS; i++) {
      made[i] = {};
      srand(1000 + i);
      gen_random_dungeon(&made[i]);
    }
    return made;
  }();
  return all;
}
