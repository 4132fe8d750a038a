#ifndef BENCH_LEVELS_H
#define BENCH_LEVELS_H

/*
 * The generated levels the distance-map and sight benchmarks cycle
 * through, the same in every program: made once, from fixed seeds.
 */

#include <vector>

#include "dungeon.h"

/* Levels in bench_levels(). */
inline constexpr unsigned BENCH_LEVELS = 16;

const std::vector<dungeon_t> &bench_levels();

#endif /* BENCH_LEVELS_H */
