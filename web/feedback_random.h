#ifndef FEEDBACK_RANDOM_H
#define FEEDBACK_RANDOM_H

/*
 * The additive feedback generator that srand, rand, initstate and setstate
 * stand for on the terminal's system, written out so that the browser's
 * build draws the same series from the same seed, and keeps its state in
 * the same 32-bit words laid out the same way (a saved game's generator
 * goes on in either).
 *
 * A state is an array of 32-bit words given by the caller: word 0 says,
 * while another state is in use, its kind and where its next draw reads
 * (MAX_KINDS * rear + kind); the words after it are the table. By its
 * size in bytes a state is one of five kinds: below 32 a single word of a
 * linear congruential generator, else a table of 7, 15, 31 or 63 words
 * (at 32, 64, 128 and 256 bytes and up) in which each draw adds the word
 * `separation` places behind to the front word; the draw is that sum
 * shifted right by one. Seeding fills the table by the Lehmer recurrence
 * x * 16807 mod (2^31 - 1) from the seed and discards ten draws a word.
 *
 * Until a state is given, draws come from a 128-byte state of this
 * module's seeded with 1, as the C library's rand() does unseeded.
 */

#include <cstddef>
#include <cstdint>

#include "util.h"

QOVARN_BEGIN_C

/* Seeds the state in use (srandom, srand). */
void feedback_seed(uint32_t seed);

/* The next value, 0 to 2^31 - 1, of the state in use (random, rand). */
int32_t feedback_next(void);

/* Makes state, of size bytes, the one in use and seeds it (initstate). The
 * state that was in use, its word 0 brought up to date; null, with nothing
 * changed, when size is below 8. state must be 4-byte aligned. */
char *feedback_initstate(uint32_t seed, char *state, size_t size);

/* Makes state, one that feedback_initstate filled, the one in use, going
 * on where its word 0 says (setstate). The state that was in use, its
 * word 0 brought up to date; null, with nothing changed, when word 0
 * names no kind or a place outside the table. */
char *feedback_setstate(char *state);

QOVARN_END_C

#endif /* FEEDBACK_RANDOM_H */
