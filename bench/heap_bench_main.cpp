/*
 * Entry of the heap and distance map benchmarks: runs them all, then prints
 * for every workload how many times longer each other queue took than the
 * product's, from the times of this one run (ratio_report). Also holds the allocation
 * seam: the program links with -Wl,--wrap for malloc, calloc, realloc and
 * free, so every call from the statically linked code passes through here.
 */
#include "heap_bench.h"

#include <cstddef>

#include "ratio_report.h"

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t n, size_t size);
void *__real_realloc(void *p, size_t size);
void __real_free(void *p);
void *__wrap_malloc(size_t size);
void *__wrap_calloc(size_t n, size_t size);
void *__wrap_realloc(void *p, size_t size);
void __wrap_free(void *p);
}

static size_t allocations = 0;
static size_t frees = 0;

void *__wrap_malloc(size_t size)
{
  allocations++;
  return __real_malloc(size);
}

void *__wrap_calloc(size_t n, size_t size)
{
  allocations++;
  return __real_calloc(n, size);
}

void *__wrap_realloc(void *p, size_t size)
{
  allocations++;
  return __real_realloc(p, size);
}

void __wrap_free(void *p)
{
  if (p)
    frees++;
  __real_free(p);
}

namespace heap_bench {

void reset_alloc_counts()
{
  allocations = 0;
  frees = 0;
}

alloc_counts read_alloc_counts()
{
  return {allocations, frees};
}

} // namespace heap_bench

int main(int argc, char **argv)
{
  return ratio_report::run(argc, argv, "queues");
}
