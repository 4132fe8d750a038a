/*
 * The C library's generator functions, in the browser's build only, drawn
 * from the feedback generator, so that rand() there gives the series the
 * terminal's system gives. The names and types are the C library's; this
 * file takes the place of its own generator at link time.
 */
#include <cstdlib>

#include "feedback_random.h"

void srand(unsigned seed)
{
  feedback_seed(seed);
}

int rand(void)
{
  return feedback_next();
}

void srandom(unsigned seed)
{
  feedback_seed(seed);
}

long random(void)
{
  return feedback_next();
}

char *initstate(unsigned seed, char *state, size_t size)
{
  return feedback_initstate(seed, state, size);
}

char *setstate(char *state)
{
  return feedback_setstate(state);
}
