#ifndef SEED_SEARCH_H
#define SEED_SEARCH_H

/*
 * The search of a test for a game that shows what it checks: seeds tried
 * in turn from 1, the same ones in every test, so that a change to the
 * rules that moves a game shows as the seed a test finds.
 */

#include <cstdint>

/* The last seed a search tries. */
constexpr uint32_t SEED_SEARCH_LAST = 299;

/* try_seed(seed) for the seeds 1 to SEED_SEARCH_LAST in turn: the first
 * result that holds something (a std::optional with a value, say); the
 * empty result when none does. */
template <typename Try>
auto first_seed(Try try_seed) -> decltype(try_seed(uint32_t{1}))
{
  for (uint32_t seed = 1; seed <= SEED_SEARCH_LAST; seed++) {
    auto found = try_seed(seed);
    if (found)
      return found;
  }
  return {};
}

#endif /* SEED_SEARCH_H */
