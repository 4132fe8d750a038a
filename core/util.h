#ifndef UTIL_H
#define UTIL_H

/*
 * Small helpers every module shares: the cell address, the random draws,
 * sign, and min and max.
 *
 * Every randrange and randchance call takes exactly one value of rand() and
 * neither ever seeds it. Levels and monster moves depend on the exact
 * number and order of draws, so nothing else in the system may call rand().
 *
 * A game keeps the generator's state in a record of its own (random_state_t),
 * the C library's standard 128-byte state: seeded, it gives exactly the
 * series srand gives for the seed, and copied out and back it goes on
 * where it stood, so a saved game draws on as if it had never stopped.
 */

#include <cstdint>
#include <type_traits>

/* Headers of this system give their functions C linkage, so the object
 * modules keep plain symbol names whatever compiler built them. */
#define QOVARN_BEGIN_C extern "C" {
#define QOVARN_END_C }

/* One cell of the level: column x (0 to 79), row y (0 to 20). */
typedef struct position {
  uint8_t x;
  uint8_t y;
} position_t;

static_assert(sizeof(position_t) == 2, "position_t is two bytes");

/* The generator's whole state: the C library's own layout, its first word
 * saying where in the table the next draw reads. Whole (that word up to
 * date) whenever random_use has just been called on it. */
#define RANDOM_STATE_WORDS 32
typedef struct random_state {
  int32_t words[RANDOM_STATE_WORDS];
} random_state_t;

QOVARN_BEGIN_C

/* min + (r mod (max - min + 1)) for one value r of rand(); needs max >= min. */
int32_t randrange(int32_t min, int32_t max);

/* 1 when 2147483647 * prob exceeds (r mod 2147483647) for one value r of
 * rand(), else 0: so 0.0 never fires and 1.0 always does. */
int32_t randchance(double prob);

/* Seeds r with seed and makes rand() draw from it: the series srand(seed)
 * starts. */
void random_seed(random_state_t *r, uint32_t seed);

/* Makes rand() draw from r, which random_seed, random_adopt or a whole copy
 * of one filled, and brings r's first word up to date when rand() drew
 * from it already. */
void random_use(random_state_t *r);

/* Copies the state rand() draws from now into r, whole, and makes rand()
 * go on from r: the series goes on unbroken. */
void random_adopt(random_state_t *r);

/* Makes rand() go on from a copy of r held here, so that r may go away;
 * nothing when rand() draws from another state. */
void random_release(random_state_t *r);

/* Whether r's first word is one the library can go on from: the
 * generator's kind, and a place within its table. The other words may hold
 * anything. */
bool random_state_is_whole(const random_state_t *r);

/* Whether the library can go on from r and give every value as it does
 * from a seed: r is whole, and some word of its table has one of its two
 * lowest bits set. A table of multiples of 4 (all zeros, all 0x80000000)
 * stays one for good, since its words are sums of its words, and every
 * value it gives is even: a draw between two numbers then always gives
 * the lower, and a redraw that waits for the other never ends. No seed
 * gives such a table, and no draw makes one. */
bool random_state_goes_on(const random_state_t *r);

/* 1, -1 or 0 as x is positive, negative or zero. */
int32_t sign(int32_t x);

QOVARN_END_C

/* The smaller and the larger of two arithmetic values, each evaluated once.
 * Functions, not macros: macros of these names break the standard headers. */
template <typename A, typename B>
constexpr std::common_type_t<A, B> min(A a, B b)
{
  using T = std::common_type_t<A, B>;
  return static_cast<T>(b) < static_cast<T>(a) ? static_cast<T>(b) : static_cast<T>(a);
}

template <typename A, typename B>
constexpr std::common_type_t<A, B> max(A a, B b)
{
  using T = std::common_type_t<A, B>;
  return static_cast<T>(a) < static_cast<T>(b) ? static_cast<T>(b) : static_cast<T>(a);
}

#endif /* UTIL_H */
