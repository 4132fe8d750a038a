/*
 * The progress line. It is redrawn in place with a carriage return, and
 * wiped by blanks over what it wrote, so it needs nothing of the terminal
 * but that; it is kept short enough for one row of the narrowest screen
 * the game accepts.
 */
#include "progress.h"

#include <ctime>

#include <unistd.h>

int64_t progress_clock_ms(void)
{
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void progress_start(progress_t *p, FILE *out, const char *task, int64_t now_ms)
{
  *p = {.out = isatty(fileno(out)) ? out : nullptr,
        .task = task,
        .started_ms = now_ms,
        .drawn_ms = 0,
        .width = 0};
}

void progress_show(progress_t *p, int64_t now_ms, uint64_t done, uint64_t total)
{
  if (!p->out || now_ms - p->started_ms < PROGRESS_DELAY_MS ||
      (p->width > 0 && now_ms - p->drawn_ms < PROGRESS_STEP_MS))
    return;
  const int width =
      fprintf(p->out, "\r%s: %llu of %llu keys", p->task, static_cast<unsigned long long>(done),
              static_cast<unsigned long long>(total));
  /* The count only grows, so each line covers the one before. */
  if (width - 1 > p->width)
    p->width = width - 1;
  fflush(p->out);
  p->drawn_ms = now_ms;
}

void progress_end(progress_t *p)
{
  if (!p->out || p->width == 0)
    return;
  fprintf(p->out, "\r%*s\r", p->width, "");
  fflush(p->out);
  p->width = 0;
}
