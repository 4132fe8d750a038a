#ifndef PROGRESS_H
#define PROGRESS_H

/*
 * A line that shows a long task moving, such as a saved game's keys
 * played through to check them: "Resuming the saved game: 5000 of 90000
 * keys". It is drawn only on a terminal, and only once the task has run
 * for PROGRESS_DELAY_MS, so that quick tasks show nothing; then redrawn at
 * most every PROGRESS_STEP_MS, and wiped when the task ends. Times are
 * milliseconds of progress_clock_ms, passed in by the caller.
 */

#include <cstdint>
#include <cstdio>

#include "util.h"

#define PROGRESS_DELAY_MS 1000
#define PROGRESS_STEP_MS 100

/* The caller's storage; the fields are the module's. */
typedef struct progress {
  FILE *out;          /* where the line goes; null when it is no terminal */
  const char *task;   /* the words before the count, not copied */
  int64_t started_ms; /* when the task began */
  int64_t drawn_ms;   /* when the line was last drawn */
  int width;          /* characters of the line on the screen; 0: none */
} progress_t;

QOVARN_BEGIN_C

/* A monotonic clock, in milliseconds. */
int64_t progress_clock_ms(void);

/* Starts the task at now_ms; its line goes to out when out is a terminal. */
void progress_start(progress_t *p, FILE *out, const char *task, int64_t now_ms);

/* done of total keys at now_ms: the line is drawn when it is due. */
void progress_show(progress_t *p, int64_t now_ms, uint64_t done, uint64_t total);

/* Wipes the line, if one was drawn, leaving the cursor where it began. */
void progress_end(progress_t *p);

QOVARN_END_C

#endif /* PROGRESS_H */
