/*
 * turn_bench REST: whole game turns with 50 smart telepathic monsters in
 * the browser's build, run under node: REST rests of the player, games
 * that end followed by the next seed's outside the timing. Prints the mean
 * time of a rest in nanoseconds, for the native benchmark beside it
 * (bench/web_game_bench) to hold against its own.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "turn_loop.h"

static constexpr uint32_t MONSTERS = 50;

int main(int argc, char **argv)
{
  const long rests = argc > 1 ? strtol(argv[1], nullptr, 10) : 1000;
  turn_loop_t t;
  if (rests <= 0 || !turn_loop_start(&t, MONSTERS, NPC_SMART | NPC_TELE))
    return 1;
  std::chrono::steady_clock::duration spent{};
  for (long i = 0; i < rests; i++) {
    const auto before = std::chrono::steady_clock::now();
    const bool on = turn_loop_rest(&t);
    spent += std::chrono::steady_clock::now() - before;
    if (!on && !turn_loop_next(&t))
      return 1;
  }
  double monster_turns = 0;
  turn_loop_end(&t, &monster_turns);
  const double ns =
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count());
  printf("rest_ns %.0f monster_turns %.0f\n", ns / static_cast<double>(rests), monster_turns);
  return 0;
}
