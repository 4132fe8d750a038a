/*
 * The ratio table of the benchmark programs that compare the product with
 * other implementations of the same work.
 */
#include "ratio_report.h"

#include <cstdio>

namespace ratio_report {

// Stores one time per benchmark name while the console prints, then divides each by the time of
// OURS under the same workload and arg. The map has to be filled before print_ratios reads it, so
// run prints the table last.
void TimeCollector::ReportRuns(const std::vector<Run> &runs)
{
  for (const Run &run : runs) {
    if (run.error_occurred)
      continue;
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
      continue;
    // Repetitions share this key, and the median, reported after them, overwrites their times. The
    // time is in the benchmark's own unit, so compared benchmarks need the same one.
    times[run.run_name.str()] = run.GetAdjustedRealTime();
  }
  ConsoleReporter::ReportRuns(runs);
}

namespace {

struct Name {
  std::string workload, who, arg;
};

bool split(const std::string &full, Name &name)
{
  const size_t a = full.find('/');
  // Without the npos test, a + 1 would wrap to 0.
  const size_t b = a == std::string::npos ? a : full.find('/', a + 1);
  if (b == std::string::npos)
    return false;
  // Later slashes stay in arg: "a/b/c/d" gives a, b and "c/d".
  name = {full.substr(0, a), full.substr(a + 1, b - a - 1), full.substr(b + 1)};
  return true;
}

} // namespace

void print_ratios(const std::map<std::string, double> &times, const char *what)
{
  std::printf("\nTime of each of the other %s over the time of %s, same workload, this run\n"
              "(above 1: %s is faster):\n",
              what, OURS, OURS);
  for (const auto &[full, time] : times) {
    Name name;
    if (!split(full, name) || name.who == OURS)
      continue;
    // A command-line filter can leave this entry out; 30 against 20 here prints 1.50.
    const auto ours = times.find(name.workload + "/" + OURS + "/" + name.arg);
    if (ours == times.end() || ours->second <= 0)
      continue;
    std::printf("  %-28s %-10s %-22s %6.2f\n", name.workload.c_str(), name.arg.c_str(),
                name.who.c_str(), time / ours->second);
  }
}

int run(int argc, char **argv, const char *what)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  TimeCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  print_ratios(collector.times, what);
  return 0;
}

} // namespace ratio_report
