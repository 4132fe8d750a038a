/*
 * The replay's pace: a small table of pauses, each half the one before, so
 * that every step of + or - doubles or halves the speed.
 */
#include "replay_pace.h"

#include <array>
#include <cstdio>

#include "key_codes.h"
#include "keys.h"

/* The pause before each key at each pace, slowest first. */
static constexpr std::array<int, REPLAY_PACES> PAUSE_MS = {640, 320, 160, 80, 40, 20, 10};
static_assert(PAUSE_MS[REPLAY_PACE_NORMAL] == REPLAY_STEP_MS,
              "the normal pace is a replay's step, the web page's 1x");

/* The keys of a replay. Q stops it, as it always has. */
static constexpr int PAUSE_KEY = ' ';
static constexpr int FASTER_KEY = '+';
static constexpr int SLOWER_KEY = '-';
static constexpr int STEP_KEY = '.';

void replay_pace_init(replay_pace_t *p)
{
  *p = {.paused = false, .pace = REPLAY_PACE_NORMAL};
}

int replay_pace_ms(const replay_pace_t *p)
{
  return PAUSE_MS[p->pace];
}

replay_action_t replay_pace_key(replay_pace_t *p, int key)
{
  switch (key) {
  case QUIT_KEY:
    return REPLAY_STOP;
  case PAUSE_KEY:
    p->paused = !p->paused;
    return REPLAY_WAIT;
  case FASTER_KEY:
    if (p->pace + 1 < REPLAY_PACES)
      p->pace++;
    return REPLAY_WAIT;
  case SLOWER_KEY:
    if (p->pace > 0)
      p->pace--;
    return REPLAY_WAIT;
  case STEP_KEY:
  case KEY_CODE_RIGHT:
    return p->paused ? REPLAY_STEP : REPLAY_WAIT;
  default:
    return REPLAY_WAIT;
  }
}

void replay_pace_mark(const replay_pace_t *p, char *out, size_t size)
{
  if (p->paused) {
    snprintf(out, size, "Replay paused");
    return;
  }
  const int normal = PAUSE_MS[REPLAY_PACE_NORMAL];
  const int pause = PAUSE_MS[p->pace];
  if (pause <= normal)
    snprintf(out, size, "Replay x%d", normal / pause);
  else
    snprintf(out, size, "Replay x1/%d", pause / normal);
}
