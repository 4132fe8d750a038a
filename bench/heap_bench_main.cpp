/*
 * Entry of the heap and distance map benchmarks: runs them all, then prints
 * for every workload how many times longer each other queue took than the
 * product's, from the times of this one run. Also holds the allocation
 * seam: the program links with -Wl,--wrap for malloc, calloc, realloc and
 * free, so every call from the statically linked code passes through here.
 */
#include "heap_bench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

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

namespace {

/* Keeps the time of every finished benchmark (the median when repeated)
 * while the console shows them as usual. */
class TimeCollector : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override
  {
    for (const Run &run : runs) {
      if (run.error_occurred)
        continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
        continue;
      times[run.run_name.str()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, double> times;
};

struct Name {
  std::string workload, queue, arg;
};

bool split(const std::string &full, Name &name)
{
  const size_t a = full.find('/');
  const size_t b = a == std::string::npos ? a : full.find('/', a + 1);
  if (b == std::string::npos)
    return false;
  name = {full.substr(0, a), full.substr(a + 1, b - a - 1), full.substr(b + 1)};
  return true;
}

void print_ratios(const std::map<std::string, double> &times)
{
  std::printf("\nTime of each queue over the time of %s, same workload, this run\n"
              "(above 1: %s is faster):\n",
              heap_bench::OURS, heap_bench::OURS);
  for (const auto &[full, time] : times) {
    Name name;
    if (!split(full, name) || name.queue == heap_bench::OURS)
      continue;
    const auto ours = times.find(name.workload + "/" + heap_bench::OURS + "/" + name.arg);
    if (ours == times.end() || ours->second <= 0)
      continue;
    std::printf("  %-28s %-10s %-18s %6.2f\n", name.workload.c_str(), name.arg.c_str(),
                name.queue.c_str(), time / ours->second);
  }
}

} // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  TimeCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  print_ratios(collector.times);
  return 0;
}
