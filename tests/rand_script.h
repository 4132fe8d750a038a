#ifndef RAND_SCRIPT_H
#define RAND_SCRIPT_H

/*
 * A test program that links rand_script.cpp gets its own rand(): the C
 * library's, passed through and counted, until a RandScript is alive. A
 * script hands out its values in order, which lets a test choose exactly
 * what every randrange and randchance sees and check how many draws a
 * step took. Only one script is alive at a time.
 */

#include <cstdint>
#include <cstdlib>
#include <vector>

/* Every rand() call so far, scripted or not. */
uint64_t rand_draws();

class RandScript {
public:
  /* After the values, each draw gives 0. */
  explicit RandScript(std::vector<int> values);
  /* After the values, draws come from `after` (which must not call rand). */
  RandScript(std::vector<int> values, int (*after)());
  ~RandScript();
  RandScript(const RandScript &) = delete;
  RandScript &operator=(const RandScript &) = delete;

  /* Scripted values not yet drawn, and draws made after the last one. */
  size_t left() const;
  uint64_t overruns() const;
};

/* The generator value r for which randrange(lo, hi) gives v (lo <= v <= hi). */
inline int pick(int lo, int hi, int v)
{
  if (v < lo || v > hi)
    abort();
  return v - lo;
}

/* The C library's rand, for an `after` that keeps a script going. */
int library_rand();

/* Values that make randchance(0.5) give 1 and 0. */
constexpr int CHANCE_YES = 0;
constexpr int CHANCE_NO = 2147483646;

#endif /* RAND_SCRIPT_H */
