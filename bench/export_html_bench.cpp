/*
 * What a web page of a recorded game costs beyond the replay's check. The
 * check plays every key through the rules; the export plays them once too
 * (it is the check as well) and composes, encodes and writes every screen
 * on top. Both run on the same recordings:
 *
 *   walk_N     the player walks to and fro and rests for N keys, with one
 *              monster (not a smart one) that lives through it all, then
 *              quits: N 1,000, 10,000 and 100,000, the last a long game;
 *   smart_N    the player rests among N monsters of every kind, about half
 *              of them smart, until they kill it or 1,000 keys have gone
 *              and it quits, on the seed of the longest such game of the
 *              first 20: N 50 and 200, where distance maps are most of the
 *              check.
 *
 * After the usual table the program prints, for each game, the export's
 * time less the check's, per 1,000 keys: the work a page adds.
 */
#include "game_rules.h"
#include "html_export.h"
#include "keys.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char *const WALK = "hhhhllll.";

/* A recording of the keys of seed's game with monsters monsters, quit
 * unless the game ended. */
recording_t recording_of(uint32_t seed, uint32_t monsters, const std::vector<int32_t> &keys,
                         bool ended)
{
  recording_t r = {.version = RECORDING_VERSION,
                   .rules = RULES_LATEST,
                   .seed = seed,
                   .monsters = monsters,
                   .load = false,
                   .has_digest = false,
                   .digest = 0,
                   .finished = true,
                   .keys = static_cast<int32_t *>(malloc((keys.size() + 1) * sizeof(int32_t))),
                   .key_count = static_cast<uint32_t>(keys.size())};
  if (!r.keys)
    return {};
  std::copy(keys.begin(), keys.end(), r.keys);
  if (!ended)
    r.keys[r.key_count++] = QUIT_KEY;
  return r;
}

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
    if (alive)
      return recording_of(seed, 1, walk, false);
  }
  return {};
}

/* The longest of the games of seeds 1 to 20 with monsters monsters, each
 * rested through until it ends or for 1,000 keys. */
recording_t resting_game(uint32_t monsters)
{
  uint32_t best_seed = 0;
  std::vector<int32_t> best;
  bool best_ended = true;
  for (uint32_t seed = 1; seed <= 20 && best.size() < 1000; seed++) {
    game_t g;
    if (!game_start(&g, seed, monsters, false))
      return {};
    std::vector<int32_t> rests;
    while (rests.size() < 1000 && g.state == GAME_PLAYING) {
      rests.push_back('.');
      game_command(&g, command_for_key('.'));
    }
    const bool ended = g.state != GAME_PLAYING;
    game_end(&g);
    if (rests.size() > best.size()) {
      best_seed = seed;
      best = rests;
      best_ended = ended;
    }
  }
  return recording_of(best_seed, monsters, best, best_ended);
}

/* The games by name, each made once: finding one is not what is measured. */
const recording_t &game_of(const std::string &name)
{
  static const std::map<std::string, std::function<recording_t()>> makers = {
      {"walk_1000", [] { return walking_game(1000); }},
      {"walk_10000", [] { return walking_game(10000); }},
      {"walk_100000", [] { return walking_game(100000); }},
      {"smart_50", [] { return resting_game(50); }},
      {"smart_200", [] { return resting_game(200); }},
  };
  static std::map<std::string, recording_t> games;
  auto found = games.find(name);
  if (found == games.end())
    found = games.emplace(name, makers.at(name)()).first;
  return found->second;
}

void BM_Check(benchmark::State &state, const std::string &game)
{
  const recording_t &r = game_of(game);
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

void BM_Export(benchmark::State &state, const std::string &game)
{
  const recording_t &r = game_of(game);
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

const bool registered = [] {
  for (const char *game : {"walk_1000", "walk_10000", "walk_100000", "smart_50", "smart_200"}) {
    benchmark::RegisterBenchmark((std::string("check/") + game).c_str(), BM_Check, game)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("export/") + game).c_str(), BM_Export, game)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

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
  for (const auto &[game, exported] : collector.seconds["export"]) {
    const auto check = collector.seconds["check"].find(game);
    const double keys = collector.key_counts[game];
    if (check == collector.seconds["check"].end() || keys <= 0)
      continue;
    std::printf("  %-12s %7.0f keys  %8.2f ms\n", game.c_str(), keys,
                (exported - check->second) * 1000.0 * 1000.0 / keys);
  }
  benchmark::Shutdown();
  return 0;
}
