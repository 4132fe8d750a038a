/*
 * The test programs' rand(). Defined here, it takes the place of the C
 * library's for the whole program, the core library included; the C
 * library's own rand is still reached through the dynamic linker, so srand
 * keeps working for unscripted draws.
 */
#include "rand_script.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

namespace {

struct ScriptState {
  bool active = false;
  std::deque<int> values;
  int (*after)() = nullptr;
  uint64_t overruns = 0;
};

ScriptState state;
uint64_t draws = 0;

} // namespace

int library_rand()
{
  using rand_fn = int (*)();
  static rand_fn real = reinterpret_cast<rand_fn>(dlsym(RTLD_NEXT, "rand"));
  if (real == nullptr) {
    fprintf(stderr, "rand_script: the C library's rand was not found\n");
    abort();
  }
  return real();
}

extern "C" int rand(void) noexcept
{
  draws++;
  if (!state.active)
    return library_rand();
  if (!state.values.empty()) {
    const int v = state.values.front();
    state.values.pop_front();
    return v;
  }
  state.overruns++;
  return state.after != nullptr ? state.after() : 0;
}

uint64_t rand_draws()
{
  return draws;
}

RandScript::RandScript(std::vector<int> values) : RandScript(std::move(values), nullptr)
{
}

RandScript::RandScript(std::vector<int> values, int (*after)())
{
  state.active = true;
  state.values.assign(values.begin(), values.end());
  state.after = after;
  state.overruns = 0;
}

RandScript::~RandScript()
{
  state = ScriptState{};
}

size_t RandScript::left() const
{
  return state.values.size();
}

uint64_t RandScript::overruns() const
{
  return state.overruns;
}
