/*
 * What a web page of a recorded game costs beyond the replay's check. The
 * check plays every key through the rules; the export plays them once too
 * (it is the check as well) and draws, captures and writes every screen on
 * top. Both run on the same recordings: the player walks to and fro and
 * rests, with one monster (not a smart one) that lives through it all, then
 * quits.
 *
 * After the usual table the program prints, for each length, the export's
 * time less the check's, per 1,000 keys: the work a page adds.
 */
#include "game_rules.h"
#include "html_export.h"
#include "keys.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char *const WALK = "hhhhllll.";

/* A recording of keys keys and a quit: the first seed whose lone monster
 * is not smart and lives through the walk. Empty when no seed does. */
recording_t walking_game(uint32_t keys)
{
  std::vector<int32_t> walk;
  for (uint32_t seed = 1; seed < 300; seed++) {
    game_t g;
    if (!game_start(&g, seed, 1, false))
      break;
    /* A smart monster's distance maps would make the check, which is not
     * what is measured, the most of every run. */
    if (g.monster_count == 0 || (g.monster_data[0].characteristics & NPC_SMART)) {
      game_end(&g);
      continue;
    }
    walk.clear();
    while (walk.size() < keys && g.state == GAME_PLAYING) {
      walk.push_back(WALK[walk.size() % 9]);
      game_command(&g, command_for_key(walk.back()));
    }
    const bool alive = g.state == GAME_PLAYING;
    game_end(&g);
    if (!alive)
      continue;
    walk.push_back(QUIT_KEY);
    recording_t r = {.version = RECORDING_VERSION,
                     .rules = RULES_LATEST,
                     .seed = seed,
                     .monsters = 1,
                     .load = false,
                     .has_digest = false,
                     .digest = 0,
                     .finished = true,
                     .keys = static_cast<int32_t *>(malloc(walk.size() * sizeof(int32_t))),
                     .key_count = static_cast<uint32_t>(walk.size())};
    if (r.keys)
      std::copy(walk.begin(), walk.end(), r.keys);
    return r;
  }
  return {};
}

/* The games, made once: finding a seed is not what is measured. */
const recording_t &game_of(uint32_t keys)
{
  static std::map<uint32_t, recording_t> games;
  auto found = games.find(keys);
  if (found == games.end())
    found = games.emplace(keys, walking_game(keys)).first;
  return found->second;
}

void BM_Check(benchmark::State &state)
{
  const recording_t &r = game_of(static_cast<uint32_t>(state.range(0)));
  if (!r.keys) {
    state.SkipWithError("no game");
    return;
  }
  for (auto _ : state) {
    game_t g;
    if (!game_start(&g, r.seed, r.monsters, r.load)) {
      state.SkipWithError("out of memory");
      return;
    }
    uint32_t used = 0;
    while (g.state == GAME_PLAYING && used < r.key_count)
      game_command(&g, command_for_key(r.keys[used++]));
    benchmark::DoNotOptimize(g.state);
    game_end(&g);
  }
  state.counters["keys"] = r.key_count;
}

/* The page goes to a file system in memory where there is one, so that the
 * disk's moods stay out of the figure. */
std::string page_path()
{
  const char *dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/qovarn-bench-" + std::to_string(getpid()) + ".html";
}

void BM_Export(benchmark::State &state)
{
  const recording_t &r = game_of(static_cast<uint32_t>(state.range(0)));
  if (!r.keys) {
    state.SkipWithError("no game");
    return;
  }
  const std::string path = page_path();
  char error[512];
  for (auto _ : state) {
    if (!export_html(&r, "walk.rec", path.c_str(), false, error, sizeof error)) {
      state.SkipWithError(error);
      break;
    }
  }
  unlink(path.c_str());
  state.counters["keys"] = r.key_count;
}

BENCHMARK(BM_Check)->Name("check")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)->Name("export")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

/* Keeps the time and key count of every finished benchmark (the median when
 * repeated) while the console shows them as usual. */
class TimeCollector : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override
  {
    for (const Run &run : runs) {
      if (run.error_occurred)
        continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
        continue;
      const std::string name = run.run_name.str();
      const size_t slash = name.find('/');
      seconds[name.substr(0, slash)][name.substr(slash + 1)] =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const auto keys = run.counters.find("keys");
      if (keys != run.counters.end())
        key_counts[name.substr(slash + 1)] = keys->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, std::map<std::string, double>> seconds; /* [check|export][length] */
  std::map<std::string, double> key_counts;
};

} // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  TimeCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("\nThe export beyond the check, per 1,000 keys, this run:\n");
  for (const auto &[length, exported] : collector.seconds["export"]) {
    const auto check = collector.seconds["check"].find(length);
    const double keys = collector.key_counts[length];
    if (check == collector.seconds["check"].end() || keys <= 0)
      continue;
    std::printf("  %6s keys  %8.2f ms\n", length.c_str(),
                (exported - check->second) * 1000.0 * 1000.0 / keys);
  }
  benchmark::Shutdown();
  return 0;
}
