/*
 * The message log: a fixed ring, so that keeping messages never allocates
 * and never fails.
 */
#include "message_log.h"

#include <cstdio>
#include <cstring>

const message_entry_t *message_log_entry(const message_log_t *log, uint32_t i)
{
  return &log->entries[(log->first + i) % MESSAGE_LOG_SIZE];
}

void message_log_add(message_log_t *log, const char *text)
{
  if (text[0] == '\0')
    return;
  if (log->count > 0) {
    message_entry_t *newest = &log->entries[(log->first + log->count - 1) % MESSAGE_LOG_SIZE];
    if (strncmp(newest->text, text, sizeof newest->text - 1) == 0) {
      if (newest->repeats < UINT32_MAX)
        newest->repeats++;
      return;
    }
  }
  if (log->count == MESSAGE_LOG_SIZE) {
    log->first = (log->first + 1) % MESSAGE_LOG_SIZE;
    log->count--;
  }
  message_entry_t *e = &log->entries[(log->first + log->count) % MESSAGE_LOG_SIZE];
  snprintf(e->text, sizeof e->text, "%s", text);
  e->repeats = 1;
  log->count++;
}

void message_log_line(const message_entry_t *e, char *line, size_t size)
{
  char count[16] = "";
  if (e->repeats > 1)
    snprintf(count, sizeof count, " (x%u)", e->repeats);
  /* The count stays whole: the text gives way to it. */
  const size_t room = size - 1 > strlen(count) ? size - 1 - strlen(count) : 0;
  snprintf(line, size, "%.*s%s", static_cast<int>(min(room, strlen(e->text))), e->text, count);
}
