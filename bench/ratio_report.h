#ifndef RATIO_REPORT_H
#define RATIO_REPORT_H

/*
 * The table of time ratios some benchmark programs print after the usual
 * one. Every benchmark is named "<workload>/<who>/<arg>"; the table divides
 * each one's time by the time of "qovarn" on the same workload and arg, so
 * a figure above 1 means the product is that much faster.
 */

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace ratio_report {

/* The product; each workload's figures are relative to it. */
inline constexpr const char *OURS = "qovarn";

/* Keeps the time of every finished benchmark (the median when repeated)
 * while the console shows them as usual. */
class TimeCollector : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override;

  std::map<std::string, double> times;
};

/* Prints the table from times, under a heading that names what is
 * compared (queues, sights). */
void print_ratios(const std::map<std::string, double> &times, const char *what);

/* Runs the benchmarks asked for on the command line, then the table: the
 * body of main. */
int run(int argc, char **argv, const char *what);

} // namespace ratio_report

#endif /* RATIO_REPORT_H */
