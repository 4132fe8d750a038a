#ifndef LEAN_RANDOM_H
#define LEAN_RANDOM_H

/*
 * The leanest generator states a game takes: a table all zeros but for
 * one word, low, with one of its two lowest bits set. rand() draws from
 * the state once it is used, so keep the record alive meanwhile.
 */

#include <cstdint>

#include "util.h"

inline random_state_t lean_random_state(int word, int32_t low)
{
  random_state_t r;
  random_seed(&r, 1); /* for its first word */
  for (int i = 1; i < RANDOM_STATE_WORDS; i++)
    r.words[i] = i == word ? low : 0;
  return r;
}

#endif /* LEAN_RANDOM_H */
