/*
 * The random helpers. Both use the remainder method on one value of rand(),
 * never a rescaling of its range, so that a seed gives the same sequence of
 * results on every machine with the same C library.
 */
#include "util.h"

#include <cstdlib>

/* The generator's largest value; randchance works at this resolution. */
static constexpr int32_t RAND_RESOLUTION = 2147483647;

int32_t randrange(int32_t min, int32_t max)
{
  /* Computed in 64 bits: max - min + 1 overflows 32 bits for the full range. */
  const int64_t span = static_cast<int64_t>(max) - min + 1;
  return static_cast<int32_t>(min + static_cast<int64_t>(rand()) % span);
}

int32_t randchance(double prob)
{
  const int32_t r = rand() % RAND_RESOLUTION;
  return static_cast<double>(RAND_RESOLUTION) * prob > r ? 1 : 0;
}

int32_t sign(int32_t x)
{
  return (x > 0) - (x < 0);
}
