/*
 * The random helpers. Both use the remainder method on one value of rand(),
 * never a rescaling of its range, so that a seed gives the same sequence of
 * results on every machine with the same C library.
 */
#include "util.h"

#include <cstdlib>
#include <cstring>

/* The C library's generator with a 128-byte state: an additive feedback
 * table of 31 words whose first word, written when the library leaves the
 * state (setstate), holds 5 * (where the next draw reads) + 3, its kind. */
static constexpr int32_t STATE_KIND = 3;
static constexpr int32_t KINDS = 5;
static constexpr int32_t TABLE_WORDS = RANDOM_STATE_WORDS - 1;
static_assert(sizeof(random_state_t) == 128, "the library's standard state");

/* Where rand() goes on once a game's state goes away. */
static random_state_t spare;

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

void random_seed(random_state_t *r, uint32_t seed)
{
  initstate(seed, reinterpret_cast<char *>(r->words), sizeof r->words);
}

void random_use(random_state_t *r)
{
  setstate(reinterpret_cast<char *>(r->words));
}

/* The state rand() draws from now, its first word brought up to date. */
static char *current_state(void)
{
  char *now = setstate(reinterpret_cast<char *>(spare.words));
  setstate(now);
  return now;
}

void random_adopt(random_state_t *r)
{
  char *now = current_state();
  if (now != reinterpret_cast<char *>(r->words))
    memcpy(r->words, now, sizeof r->words);
  random_use(r);
}

void random_release(random_state_t *r)
{
  char *now = current_state();
  if (now != reinterpret_cast<char *>(r->words))
    return;
  memcpy(spare.words, r->words, sizeof spare.words);
  random_use(&spare);
}

bool random_state_is_whole(const random_state_t *r)
{
  const int32_t first = r->words[0];
  return first >= 0 && first % KINDS == STATE_KIND && first / KINDS < TABLE_WORDS;
}

bool random_state_goes_on(const random_state_t *r)
{
  if (!random_state_is_whole(r))
    return false;
  for (int i = 1; i < RANDOM_STATE_WORDS; i++) {
    if ((r->words[i] & 3) != 0)
      return true;
  }
  return false;
}
