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
#include "game_rules.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

/* Every monster of a game starts its clock at 0 and adds its step each
 * turn, so the turns it has taken are its clock over its step. */
double monster_turns(const game_t &g)
{
  double turns = 0;
  for (uint32_t i = 0; i < g.monster_count; i++)
    turns += g.monsters[i].next_turn / turn_step(g.monsters[i].speed);
  return turns;
}

bool start(game_t *g, uint32_t seed, uint32_t monsters, uint32_t kind)
{
  if (!game_start(g, seed, monsters, false))
    return false;
  for (uint32_t i = 0; i < g->monster_count; i++) {
    g->monsters[i].monster->characteristics = kind;
    g->monsters[i].symbol = MONSTER_SYMBOLS[kind];
  }
  return true;
}

void BM_WholeTurns(benchmark::State &state)
{
  const uint32_t monsters = static_cast<uint32_t>(state.range(0));
  const uint32_t kind = static_cast<uint32_t>(state.range(1));
  uint32_t seed = 1;
  game_t g;
  if (!start(&g, seed, monsters, kind)) {
    state.SkipWithError("out of memory");
    return;
  }
  double turns = 0;
  double alive = 0;
  for (auto _ : state) {
    if (g.state != GAME_PLAYING) {
      state.PauseTiming();
      turns += monster_turns(g);
      game_end(&g);
      if (!start(&g, ++seed, monsters, kind)) {
        state.SkipWithError("out of memory");
        return;
      }
      state.ResumeTiming();
    }
    alive += g.monsters_alive;
    game_command(&g, COMMAND_REST);
  }
  turns += monster_turns(g);
  game_end(&g);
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
