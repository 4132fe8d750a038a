/*
 * Reading and writing recorded games. The reader is strict: every line must
 * be exactly what the format allows, since a replay that drifts from its
 * game would show a different game and call it the same.
 */
#include "recording.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "game_rules.h"
#include "options.h"

/* Longer than any line the format allows ("seed 4294967295" is 15). */
static constexpr size_t LINE_SIZE = 64;

/* The first keys' room; it doubles as it fills. */
static constexpr uint32_t FIRST_KEY_ROOM = 256;

/* One line without its newline into line; 1 when read, 0 at the end of the
 * file, -1 when the line is too long, holds a zero byte or cannot be read. */
static int read_line(FILE *f, char *line)
{
  if (!fgets(line, LINE_SIZE, f))
    return ferror(f) ? -1 : 0;
  size_t len = strlen(line);
  if (len > 0 && line[len - 1] == '\n')
    line[--len] = '\0';
  else if (!feof(f))
    return -1;
  return ferror(f) ? -1 : 1;
}

/* "word N" with N from 0 to max. */
static bool read_field(const char *line, const char *word, uint32_t max, uint32_t *value)
{
  const size_t len = strlen(word);
  return strncmp(line, word, len) == 0 && line[len] == ' ' &&
         parse_decimal(line + len + 1, max, value);
}

static bool add_key(recording_t *r, uint32_t *room, int32_t key)
{
  if (r->key_count == *room) {
    const uint32_t bigger = *room ? *room * 2 : FIRST_KEY_ROOM;
    int32_t *keys = static_cast<int32_t *>(realloc(r->keys, bigger * sizeof *keys));
    if (!keys)
      return false;
    r->keys = keys;
    *room = bigger;
  }
  r->keys[r->key_count++] = key;
  return true;
}

/* The body of recording_read; returns what went wrong, or null. */
static const char *read_lines(FILE *f, recording_t *r, uint32_t *line_no)
{
  char line[LINE_SIZE];
  uint32_t value;
  uint32_t room = 0;
  const char *expected[] = {"expected the header \"" RECORDING_HEADER "\"", "expected \"seed N\"",
                            "expected \"monsters N\"", "expected \"level new\" or \"level saved\""};
  for (*line_no = 1;; ++*line_no) {
    const int got = read_line(f, line);
    if (got < 0)
      return "the line is too long or cannot be read";
    const uint32_t n = *line_no;
    if (got == 0)
      return n <= 4 ? expected[n - 1] : "the file stops before \"end\"";
    if (n == 1 && strcmp(line, RECORDING_HEADER) == 0)
      continue;
    if (n == 2 && read_field(line, "seed", UINT32_MAX, &r->seed))
      continue;
    if (n == 3 && read_field(line, "monsters", MAX_MONSTERS, &r->monsters))
      continue;
    if (n == 4 && (strcmp(line, "level new") == 0 || strcmp(line, "level saved") == 0)) {
      r->load = strcmp(line, "level saved") == 0;
      continue;
    }
    if (n <= 4)
      return expected[n - 1];
    if (read_field(line, "key", RECORDED_KEY_MAX, &value)) {
      if (!add_key(r, &room, static_cast<int32_t>(value)))
        return "too many keys to hold in memory";
      continue;
    }
    if (strcmp(line, "end") != 0)
      return "expected \"key N\" or \"end\"";
    ++*line_no;
    return read_line(f, line) == 0 ? nullptr : "something follows \"end\"";
  }
}

bool recording_read(const char *path, recording_t *r, char *error, size_t size)
{
  *r = {};
  FILE *f = fopen(path, "r");
  if (!f) {
    snprintf(error, size, "Cannot open recording %s: %s", path, strerror(errno));
    return false;
  }
  uint32_t line_no = 0;
  const char *wrong = read_lines(f, r, &line_no);
  fclose(f);
  if (!wrong)
    return true;
  snprintf(error, size, "recording %s is damaged at line %u: %s", path, line_no, wrong);
  recording_free(r);
  return false;
}

void recording_free(recording_t *r)
{
  free(r->keys);
  *r = {};
}

FILE *recording_create(const char *path, uint32_t seed, uint32_t monsters, bool load)
{
  FILE *f = fopen(path, "w");
  if (f)
    fprintf(f, RECORDING_HEADER "\nseed %u\nmonsters %u\nlevel %s\n", seed, monsters,
            load ? "saved" : "new");
  return f;
}

void recording_add_key(FILE *f, int key)
{
  fprintf(f, "key %d\n", key);
}

bool recording_finish(FILE *f)
{
  fputs("end\n", f);
  const bool written = !ferror(f);
  return fclose(f) == 0 && written;
}
