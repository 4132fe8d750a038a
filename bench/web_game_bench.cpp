/*
 * The game in the browser: the size of the page that plays, a game turn
 * with 50 smart telepathic monsters in the browser's WebAssembly (run
 * under node) beside the same turns here, and the time from opening the
 * page in headless Chromium to its first screen of the game.
 *
 * Counters: page_bytes; native_rest_us and wasm_rest_us, the mean time of
 * a rest and the monsters' turns it lets come, over the same games, and
 * wasm_over_native, their ratio; first_screen_ms.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "browser_page.h"
#include "html_export.h"
#include "temp_dir.h"
#include "turn_loop.h"

namespace {

constexpr uint32_t MONSTERS = 50;

std::string write_page(const TempDir &dir)
{
  const std::string path = dir.path() + "/game.html";
  char error[512];
  if (!export_game_page(path.c_str(), error, sizeof error))
    return "";
  return path;
}

void BM_PlayingPage(benchmark::State &state)
{
  TempDir dir;
  std::string path;
  for (auto _ : state)
    path = write_page(dir);
  if (path.empty()) {
    state.SkipWithError("the page could not be written");
    return;
  }
  state.counters["page_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

/* The mean time of a rest in the browser's build, over the first rests
 * of the same games; negative when node could not run it. */
double wasm_rest_ns(int64_t rests)
{
  const std::string command =
      std::string(QOVARN_NODE) + " " + QOVARN_TURN_BENCH_JS + " " + std::to_string(rests);
  FILE *p = popen(command.c_str(), "r");
  if (!p)
    return -1;
  double ns = -1;
  double turns = 0;
  if (fscanf(p, "rest_ns %lf monster_turns %lf", &ns, &turns) != 2)
    ns = -1;
  return pclose(p) == 0 ? ns : -1;
}

/* The same RESTS rests timed here and, under node, in the browser's
 * build: the same games, since one seed gives one game in both. */
void BM_TurnWith50SmartMonsters(benchmark::State &state)
{
  constexpr int64_t RESTS = 300;
  for (auto _ : state) {
    turn_loop_t t;
    if (!turn_loop_start(&t, MONSTERS, NPC_SMART | NPC_TELE)) {
      state.SkipWithError("out of memory");
      return;
    }
    std::chrono::steady_clock::duration spent{};
    for (int64_t i = 0; i < RESTS; i++) {
      const auto before = std::chrono::steady_clock::now();
      const bool on = turn_loop_rest(&t);
      spent += std::chrono::steady_clock::now() - before;
      if (!on && !turn_loop_next(&t)) {
        state.SkipWithError("out of memory");
        return;
      }
    }
    double turns = 0;
    turn_loop_end(&t, &turns);
    const double native =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count()) /
        RESTS;
    const double wasm = wasm_rest_ns(RESTS);
    if (wasm < 0) {
      state.SkipWithError("node could not run the browser's build");
      return;
    }
    state.counters["native_rest_us"] = native / 1000;
    state.counters["wasm_rest_us"] = wasm / 1000;
    state.counters["wasm_over_native"] = wasm / native;
  }
}

void BM_FirstScreen(benchmark::State &state)
{
  TempDir dir;
  const std::string path = write_page(dir);
  if (path.empty()) {
    state.SkipWithError("the page could not be written");
    return;
  }
  BrowserPage b;
  double total = 0;
  for (auto _ : state) {
    b.open("file://" + path + "#seed=2027");
    double ms = -1;
    for (int tries = 0; tries < 400 && ms < 0; tries++) {
      ms = b.evaluate("(() => { const m = performance.getEntriesByName('qovarn-first-screen');"
                      " return m.length ? m[0].startTime : -1; })()")
               .get<double>();
      if (ms < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ms < 0) {
      state.SkipWithError("the first screen never came");
      return;
    }
    /* Seeds of later visits come from the game kept: start afresh. */
    b.evaluate("localStorage.clear()");
    state.SetIterationTime(ms / 1000);
    total += ms;
  }
  state.counters["first_screen_ms"] = total / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(BM_PlayingPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnWith50SmartMonsters)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
