/*
 * Whole game turns: the player rests, and every monster whose time comes
 * before the player's next turn asks monster_move for its cell and has the
 * answer applied. All monsters are made smart and telepathic, so each of
 * their turns runs a full distance map from the player's cell, which is
 * where a turn costs the most; the tunnelling variant maps every cell but
 * the border. When the game ends (the monsters soon reach the player) a new
 * one starts from the next seed, outside the timing.
 *
 * Counters: monster_turns is the rate of monster turns, the figure to
 * compare across monster counts; alive is the mean number of monsters
 * standing at each player turn.
 */
#include "turn_loop.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void BM_WholeTurns(benchmark::State &state)
{
  const uint32_t monsters = static_cast<uint32_t>(state.range(0));
  const uint32_t kind = static_cast<uint32_t>(state.range(1));
  turn_loop_t t;
  if (!turn_loop_start(&t, monsters, kind)) {
    state.SkipWithError("out of memory");
    return;
  }
  double alive = 0;
  for (auto _ : state) {
    if (t.game.state != GAME_PLAYING) {
      state.PauseTiming();
      if (!turn_loop_next(&t)) {
        state.SkipWithError("out of memory");
        return;
      }
      state.ResumeTiming();
    }
    alive += t.game.monsters_alive;
    turn_loop_rest(&t);
  }
  double turns = 0;
  turn_loop_end(&t, &turns);
  state.counters["monster_turns"] = benchmark::Counter(turns, benchmark::Counter::kIsRate);
  state.counters["alive"] = benchmark::Counter(alive, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_WholeTurns)
    ->ArgNames({"monsters", "kind"})
    ->Args({50, NPC_SMART | NPC_TELE})
    ->Args({200, NPC_SMART | NPC_TELE})
    ->Args({50, NPC_SMART | NPC_TELE | NPC_TUNNEL})
    ->Args({200, NPC_SMART | NPC_TELE | NPC_TUNNEL})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
