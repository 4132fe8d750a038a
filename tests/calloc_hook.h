#ifndef CALLOC_HOOK_H
#define CALLOC_HOOK_H

/*
 * A seam around calloc for the heap and distance map tests, whose targets
 * link with -Wl,--wrap=calloc: every calloc of the code under test passes
 * through here, so a test can count node allocations or make the next one
 * fail.
 */

#include <cstddef>

namespace calloc_hook {

/* Calls to calloc since the last reset. */
size_t count();
void reset();

/* The next call returns null (once). */
void fail_next();

} // namespace calloc_hook

#endif /* CALLOC_HOOK_H */
