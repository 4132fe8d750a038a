/* The calloc seam: the linker sends every call of calloc in the objects it
 * links here, and the original stays reachable as __real_calloc. */
#include "calloc_hook.h"

#include <cstdlib>

extern "C" void *__real_calloc(size_t n, size_t size);
extern "C" void *__wrap_calloc(size_t n, size_t size);

static size_t calls = 0;
static bool fail_pending = false;

extern "C" void *__wrap_calloc(size_t n, size_t size)
{
  calls++;
  if (fail_pending) {
    fail_pending = false;
    return nullptr;
  }
  return __real_calloc(n, size);
}

namespace calloc_hook {

size_t count()
{
  return calls;
}

void reset()
{
  calls = 0;
}

void fail_next()
{
  fail_pending = true;
}

} // namespace calloc_hook
