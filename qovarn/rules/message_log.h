#ifndef MESSAGE_LOG_H
#define MESSAGE_LOG_H

/*
 * The messages of the game so far, for the player to read again: the last
 * MESSAGE_LOG_SIZE of them, oldest first. A message that repeats the one
 * before it is counted there rather than kept twice.
 */

#include <cstddef>

#include "game_rules.h"

#define MESSAGE_LOG_SIZE 50

typedef struct message_entry {
  char text[MESSAGE_SIZE];
  uint32_t repeats; /* 1 for a message said once in a row */
} message_entry_t;

/* A ring of entries; zero-filled it is empty. */
typedef struct message_log {
  message_entry_t entries[MESSAGE_LOG_SIZE];
  uint32_t first; /* index of the oldest entry */
  uint32_t count; /* entries held, at most MESSAGE_LOG_SIZE */
} message_log_t;

QOVARN_BEGIN_C

/* Adds text (cut to a message line) as the newest entry, or counts it on
 * the newest when it is the same text; an empty text is not a message. The
 * oldest entry goes once the log is full. */
void message_log_add(message_log_t *log, const char *text);

/* Entry i, 0 the oldest, up to count - 1 the newest. */
const message_entry_t *message_log_entry(const message_log_t *log, uint32_t i);

/* Entry e as the player reads it into line of size bytes: its text, and
 * how often it came when more than once, as " (x3)"; the text is cut to
 * leave room for the count. */
void message_log_line(const message_entry_t *e, char *line, size_t size);

QOVARN_END_C

#endif /* MESSAGE_LOG_H */
