#ifndef HEAP_BENCH_H
#define HEAP_BENCH_H

/*
 * Shared by the heap and distance map benchmarks: the allocation counters
 * behind the link-time seam around malloc, calloc, realloc and free
 * (-Wl,--wrap), and the naming scheme the ratio report reads.
 *
 * Every benchmark is named "<workload>/<queue>/<arg>". The report divides
 * each queue's time by the time of "qovarn" on the same workload and arg,
 * so a figure above 1 means the product's queue is that much faster.
 */

#include <cstddef>

#include "ratio_report.h"

namespace heap_bench {

/* The queue under test; each workload's figures are relative to it. */
inline constexpr const char *OURS = ratio_report::OURS;

struct alloc_counts {
  size_t allocations; /* malloc, calloc and realloc calls */
  size_t frees;
};

void reset_alloc_counts();
alloc_counts read_alloc_counts();

} // namespace heap_bench

#endif /* HEAP_BENCH_H */
