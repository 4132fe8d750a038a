#ifndef REPLAY_PACE_H
#define REPLAY_PACE_H

/*
 * How a replay goes on the screen: the pause before each recorded key,
 * which + and - shorten and lengthen, and whether it is paused (space),
 * when a step key plays one key and waits again. Q stops it. The record is
 * the caller's; nothing here draws or reads the keyboard.
 */

#include <cstddef>
#include <cstdint>

#include "util.h"

/* The paces, from slowest to fastest; REPLAY_PACE_NORMAL is a key every
 * 80 ms, a turn that can be followed. */
#define REPLAY_PACES 7
#define REPLAY_PACE_NORMAL 3

/* The pause before each replayed key at the normal pace: a turn every
 * 80 ms can be followed. A web page plays its keys at this pace at 1x. */
#define REPLAY_STEP_MS 80

/* Room for replay_pace_mark's words ("Replay x1/8", "Replay paused") and
 * the zero. */
#define REPLAY_MARK_SIZE 16

typedef struct replay_pace {
  bool paused;
  uint32_t pace; /* 0 to REPLAY_PACES - 1, from the slowest */
} replay_pace_t;

/* What a key typed during a replay asks for. */
typedef enum replay_action {
  REPLAY_WAIT, /* wait on: the key changed the pace or the pause, or meant nothing */
  REPLAY_STEP, /* play the next recorded key now */
  REPLAY_STOP  /* end the replay here */
} replay_action_t;

QOVARN_BEGIN_C

/* Not paused, at the normal pace. */
void replay_pace_init(replay_pace_t *p);

/* The pause before the next key, in milliseconds. */
int replay_pace_ms(const replay_pace_t *p);

/* Takes key (a key code) typed during the replay: space pauses and
 * goes on, + and - go faster and slower (no further than the fastest and
 * the slowest), Q stops, and while paused . or Right steps. */
replay_action_t replay_pace_key(replay_pace_t *p, int key);

/* What the status line says of the replay: "Replay x1" (the pace beside
 * the normal one: x2 twice as fast, x1/2 half as fast), or "Replay
 * paused". Into out, REPLAY_MARK_SIZE bytes. */
void replay_pace_mark(const replay_pace_t *p, char *out, size_t size);

QOVARN_END_C

#endif /* REPLAY_PACE_H */
