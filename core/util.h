#ifndef UTIL_H
#define UTIL_H

/*
 * Small helpers every module shares: the cell address, the random draws,
 * sign, and min and max.
 *
 * Every randrange and randchance call takes exactly one value of rand() and
 * neither ever seeds it. Levels and monster moves depend on the exact
 * number and order of draws, so nothing else in the system may call rand().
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

QOVARN_BEGIN_C

/* min + (r mod (max - min + 1)) for one value r of rand(); needs max >= min. */
int32_t randrange(int32_t min, int32_t max);

/* 1 when 2147483647 * prob exceeds (r mod 2147483647) for one value r of
 * rand(), else 0: so 0.0 never fires and 1.0 always does. */
int32_t randchance(double prob);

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
