/*
 * Reading and writing recorded games. The reader is strict: every line must
 * be exactly what the format allows, since a replay that drifts from its
 * game would show a different game and call it the same. It reads a byte
 * at a time into a line of bounded length and fills a scratch record that
 * reaches the caller only once the whole file has passed, so a hostile
 * file costs at most RECORDING_KEYS_MAX keys of memory and one pass.
 *
 * The writer uses write(2) on a descriptor of its own, a whole line at a
 * time, so each key is in the file the moment it is added and a failed
 * write can be cut back to the last whole line.
 */
#include "recording.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game_rules.h"
#include "save_file.h"
#include "shown_text.h"
#include "text_field.h"
#include "write_all.h"

/* The first keys' room; it doubles as it fills, up to the limit. */
static constexpr uint32_t FIRST_KEY_ROOM = 256;
static_assert(RECORDING_KEYS_MAX <= UINT32_MAX / 2, "doubling the room cannot wrap");
static_assert(RECORDING_KEYS_MAX <= SIZE_MAX / sizeof(int32_t), "the largest room can be sized");

static_assert(RECORDING_LINE_MAX == 64 && RECORDING_KEYS_MAX == 4000000,
              "the reader's messages state both limits");

/* Lines 1 to 4 come before the keys. */
static constexpr uint32_t HEAD_LINES = 4;

/* Hexadecimal digits of a digest. */
static constexpr size_t DIGEST_DIGITS = 16;

/* Bytes the reader takes from its stream at a time. */
static constexpr size_t READ_CHUNK = 16384;

/* Room for any line the writer makes. */
static constexpr size_t WRITTEN_LINE_SIZE = 80;

/* What read_line found. */
typedef enum line_kind {
  LINE_WHOLE,      /* a line and its newline */
  LINE_LAST,       /* the file's last line, without a newline */
  LINE_NONE,       /* the end of the file */
  LINE_TOO_LONG,   /* more than RECORDING_LINE_MAX bytes before the newline */
  LINE_ZERO_BYTE,  /* a zero byte, which no line of the format holds */
  LINE_UNREADABLE, /* a read error */
} line_kind_t;

/* The reader's place in one file; r is the scratch record being filled. */
typedef struct reader {
  FILE *f;
  recording_t *r;
  uint32_t line_no;
  uint32_t room; /* keys r->keys has room for */
  int read_error;
  bool rules_unknown;     /* the header names rules this program does not know: */
  uint32_t unknown_rules; /* these */
  char line[RECORDING_LINE_MAX + 1];
  char bytes[READ_CHUNK]; /* read from f and not yet taken: at [taken, held) */
  size_t taken;
  size_t held;
} reader_t;

/* More bytes from the stream; false at its end or on an error (then
 * read_error says which). */
static bool take_more(reader_t *rd)
{
  rd->taken = 0;
  rd->held = fread(rd->bytes, 1, sizeof rd->bytes, rd->f);
  if (rd->held == 0 && ferror(rd->f))
    rd->read_error = errno != 0 ? errno : EIO;
  return rd->held > 0;
}

/* The next line, without its newline, into rd->line. Every byte up to
 * the newline is looked at, so a zero byte is seen wherever it lies; the
 * bytes come a chunk at a time, and a line is found in them by its
 * newline, since a game of many keys is mostly lines to split. */
static line_kind_t read_line(reader_t *rd)
{
  size_t len = 0;
  while (rd->taken < rd->held || take_more(rd)) {
    const char *start = rd->bytes + rd->taken;
    /* Never more than a line's room and its newline. */
    const size_t look = min(rd->held - rd->taken, RECORDING_LINE_MAX + 1 - len);
    const char *newline = static_cast<const char *>(memchr(start, '\n', look));
    const size_t part = newline ? static_cast<size_t>(newline - start) : look;
    if (memchr(start, '\0', part))
      return LINE_ZERO_BYTE;
    if (len + part > RECORDING_LINE_MAX)
      return LINE_TOO_LONG;
    memcpy(rd->line + len, start, part);
    len += part;
    rd->taken += part + (newline ? 1 : 0);
    if (newline) {
      rd->line[len] = '\0';
      return LINE_WHOLE;
    }
  }
  rd->line[len] = '\0';
  if (rd->read_error != 0)
    return LINE_UNREADABLE;
  return len > 0 ? LINE_LAST : LINE_NONE;
}

/* Why a line could not be taken at all, for the kinds that are not a line. */
static const char *unread_line(line_kind_t kind)
{
  switch (kind) {
  case LINE_TOO_LONG:
    return "the line is longer than 64 bytes";
  case LINE_ZERO_BYTE:
    return "the line holds a zero byte";
  case LINE_UNREADABLE:
    return "the line cannot be read";
  default:
    return nullptr;
  }
}

/* Exactly DIGEST_DIGITS lower-case hexadecimal digits. */
static bool read_digest(const char *text, uint64_t *digest)
{
  uint64_t d = 0;
  size_t n = 0;
  for (; text[n]; n++) {
    const int digit = hex_digit_value(text[n]);
    if (n == DIGEST_DIGITS || digit < 0)
      return false;
    d = d << 4 | static_cast<uint64_t>(digit);
  }
  *digest = d;
  return n == DIGEST_DIGITS;
}

/* The level line of the version read. */
static bool read_level(const char *line, recording_t *r)
{
  static constexpr char SAVED[] = "level saved";
  if (strcmp(line, "level new") == 0)
    return true;
  if (r->version == 1 && strcmp(line, SAVED) == 0) {
    r->load = true;
    return true;
  }
  const size_t len = sizeof SAVED - 1;
  if (r->version == 1 || strncmp(line, SAVED, len) != 0 || line[len] != ' ' ||
      !read_digest(line + len + 1, &r->digest))
    return false;
  r->load = true;
  r->has_digest = true;
  return true;
}

/* The header: the format's version, and the rules of version 3 on. */
static bool read_header(const char *line, reader_t *rd)
{
  recording_t *r = rd->r;
  static constexpr char FORMAT[] = RECORDING_FORMAT " ";
  const size_t len = sizeof FORMAT - 1;
  if (strncmp(line, FORMAT, len) != 0)
    return false;
  line += len;
  if (strcmp(line, "1") == 0 || strcmp(line, "2") == 0) {
    r->version = static_cast<uint32_t>(line[0] - '0');
    r->rules = RULES_FIRST;
    return true;
  }
  uint32_t rules = 0;
  if (strncmp(line, "3 ", 2) != 0 || !parse_labelled(line + 2, "rules", UINT32_MAX, &rules))
    return false;
  if (!rules_version_find(rules)) {
    rd->rules_unknown = true;
    rd->unknown_rules = rules;
    return false;
  }
  r->version = RECORDING_VERSION;
  r->rules = rules;
  return true;
}

/* Line n of the head, 1 to HEAD_LINES, into rd's record. */
static bool read_head_line(uint32_t n, const char *line, reader_t *rd)
{
  recording_t *r = rd->r;
  switch (n) {
  case 1:
    return read_header(line, rd);
  case 2:
    return parse_labelled(line, "seed", UINT32_MAX, &r->seed);
  case 3:
    return parse_labelled(line, "monsters", MAX_MONSTERS, &r->monsters);
  default:
    return read_level(line, r);
  }
}

static const char *head_expected(uint32_t n, const recording_t *r)
{
  static const char *const expected[] = {
      "expected the header \"" RECORDING_HEADER "\" (or version 1 or 2)", "expected \"seed N\"",
      "expected \"monsters N\"", "expected \"level new\" or \"level saved\""};
  if (n == HEAD_LINES && r->version >= 2)
    return "expected \"level new\" or \"level saved D\", D the level's 16-digit digest";
  return expected[n - 1];
}

static const char *read_head(reader_t *rd)
{
  for (rd->line_no = 1; rd->line_no <= HEAD_LINES; rd->line_no++) {
    const line_kind_t kind = read_line(rd);
    if (const char *why = unread_line(kind))
      return why;
    if (kind == LINE_NONE || !read_head_line(rd->line_no, rd->line, rd))
      return head_expected(rd->line_no, rd->r);
  }
  return nullptr;
}

/* A last line that a cut-off write left of a key line or of "end". */
static bool is_cut_short(const char *line)
{
  const size_t len = strlen(line);
  if (len < 3 && strncmp(line, "end", len) == 0)
    return true;
  if (len <= 4)
    return strncmp(line, "key ", len) == 0;
  return strncmp(line, "key ", 4) == 0 && strspn(line + 4, "0123456789") == len - 4;
}

bool recording_append_key(recording_t *r, uint32_t *room, int32_t key)
{
  if (r->key_count == RECORDING_KEYS_MAX)
    return false;
  if (r->key_count == *room) {
    const uint32_t bigger = min(max(*room * 2, FIRST_KEY_ROOM), RECORDING_KEYS_MAX);
    void *keys = realloc(r->keys, static_cast<size_t>(bigger) * sizeof *r->keys);
    if (!keys)
      return false;
    r->keys = static_cast<int32_t *>(keys);
    *room = bigger;
  }
  r->keys[r->key_count++] = key;
  return true;
}

/* Most of a long game's lines are "key N" with N of a few digits: such a
 * line lying whole in the chunk is taken from it at once, into *key, as
 * read_line and parse_labelled would take it. False, with nothing taken, for
 * every other line, which read_line then reads. */
static bool take_plain_key(reader_t *rd, uint32_t *key)
{
  static constexpr size_t MOST_DIGITS = 5; /* RECORDED_KEY_MAX has five */
  static_assert(RECORDED_KEY_MAX < 100000, "a key has at most five digits");
  const char *p = rd->bytes + rd->taken;
  const char *end = rd->bytes + rd->held;
  if (end - p < 6 || memcmp(p, "key ", 4) != 0)
    return false;
  p += 4;
  uint32_t n = 0;
  size_t digits = 0;
  for (; p < end && *p >= '0' && *p <= '9' && digits < MOST_DIGITS; p++, digits++)
    n = n * 10 + static_cast<uint32_t>(*p - '0');
  if (digits == 0 || p == end || *p != '\n' || n > RECORDED_KEY_MAX)
    return false;
  rd->taken = static_cast<size_t>(p + 1 - rd->bytes);
  *key = n;
  return true;
}

/* The keys up to "end", or to the end of an interrupted recording. */
static const char *read_keys(reader_t *rd)
{
  for (;; rd->line_no++) {
    uint32_t key = 0;
    const bool plain = take_plain_key(rd, &key);
    const line_kind_t kind = plain ? LINE_WHOLE : read_line(rd);
    if (const char *why = unread_line(kind))
      return why;
    if (kind == LINE_NONE)
      return nullptr; /* interrupted */
    if (!plain && strcmp(rd->line, "end") == 0)
      break;
    if (plain || (kind == LINE_WHOLE && parse_labelled(rd->line, "key", RECORDED_KEY_MAX, &key))) {
      if (rd->r->key_count == RECORDING_KEYS_MAX)
        return "more than 4000000 keys, the most a recording holds";
      if (!recording_append_key(rd->r, &rd->room, static_cast<int32_t>(key)))
        return "out of memory for the keys";
      continue;
    }
    if (kind == LINE_LAST && is_cut_short(rd->line))
      return nullptr; /* interrupted in the middle of a line */
    return "expected \"key N\" or \"end\"";
  }
  rd->r->finished = true;
  rd->line_no++;
  return read_line(rd) == LINE_NONE ? nullptr : "something follows \"end\"";
}

bool recording_read_stream(FILE *f, const char *name, uint32_t lines_before, recording_t *r,
                           char *error, size_t size)
{
  recording_t scratch = {};
  reader_t rd = {.f = f,
                 .r = &scratch,
                 .line_no = 0,
                 .room = 0,
                 .read_error = 0,
                 .rules_unknown = false,
                 .unknown_rules = 0,
                 .line = {},
                 .bytes = {},
                 .taken = 0,
                 .held = 0};
  const char *why = read_head(&rd);
  if (!why)
    why = read_keys(&rd);
  if (!why) {
    *r = scratch;
    return true;
  }
  if (rd.read_error != 0)
    snprintf(error, size, "Cannot read recording %s: %s", shown_text(name),
             strerror(rd.read_error));
  else if (rd.rules_unknown)
    snprintf(error, size,
             "recording %s is played under rules %" PRIu32
             ", which this qovarn does not know: it knows rules %d to %d",
             shown_text(name), rd.unknown_rules, RULES_FIRST, RULES_NEWEST);
  else
    snprintf(error, size, "recording %s is damaged at line %" PRIu32 ": %s", shown_text(name),
             lines_before + rd.line_no, why);
  recording_free(&scratch);
  *r = {};
  return false;
}

bool recording_read(const char *path, recording_t *r, char *error, size_t size)
{
  *r = {};
  FILE *f = fopen(path, "r");
  if (!f) {
    const int why = errno;
    snprintf(error, size, "Cannot open recording %s: %s", shown_text(path), strerror(why));
    return false;
  }
  const bool read = recording_read_stream(f, path, 0, r, error, size);
  fclose(f);
  return read;
}

void recording_free(recording_t *r)
{
  free(r->keys);
  *r = {};
}

bool recording_level_fits(const recording_t *r, const dungeon_t *d, const char *path, char *error,
                          size_t size)
{
  if (!r->has_digest || dungeon_digest(d) == r->digest)
    return true;
  snprintf(error, size, "recording %s was made on another level than the one saved now",
           shown_text(path));
  return false;
}

bool recording_keys_fit(const recording_t *r, uint32_t used, bool playing, const char *path,
                        char *error, size_t size)
{
  if (used == r->key_count && (!playing || !r->finished))
    return true;
  snprintf(error, size, "recording %s does not match its game: %s", shown_text(path),
           playing ? "the keys run out before the game ends" : "keys follow the end of the game");
  return false;
}

/* Writes len bytes of whole lines. On a failure the file is cut back to
 * its last whole line and the writer stops. */
static bool write_lines(recording_writer_t *w, const char *text, size_t len)
{
  if (w->fd < 0 || w->error != 0)
    return false;
  if (!write_all(w->fd, text, len)) {
    w->error = errno;
    /* Whatever the cut gives, the reader drops a line left cut short. */
    if (ftruncate(w->fd, static_cast<off_t>(w->length)) != 0)
      errno = w->error;
    return false;
  }
  w->length += len;
  return true;
}

/* The lines before the keys into head (HEAD_LINES * WRITTEN_LINE_SIZE
 * bytes); their length. */
static int format_head(char *head, uint32_t rules, uint32_t seed, uint32_t monsters, bool load,
                       uint64_t digest)
{
  char level[WRITTEN_LINE_SIZE] = "level new";
  if (load)
    snprintf(level, sizeof level, "level saved %016" PRIx64, digest);
  return snprintf(head, HEAD_LINES * WRITTEN_LINE_SIZE,
                  RECORDING_FORMAT " %d rules %u\nseed %u\nmonsters %u\n%s\n", RECORDING_VERSION,
                  rules, seed, monsters, level);
}

/* Opens path for a recording and locks it for as long as it stays open:
 * a new file, or with replace one that may exist, emptied only once the
 * lock is held, so that a refusal leaves the file as it was. The file, or
 * -1 with errno set; *made tells whether this call created it. */
static int open_locked(const char *path, bool replace, bool *made)
{
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  *made = fd >= 0;
  if (!*made && errno == EEXIST && replace)
    fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  struct stat st;
  int failed = 0;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0 ||
      (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0))
    failed = errno;
  if (failed == 0)
    return fd;
  close(fd);
  errno = failed;
  return -1;
}

bool recording_create(recording_writer_t *w, const char *path, uint32_t rules, uint32_t seed,
                      uint32_t monsters, bool load, uint64_t digest, bool replace)
{
  *w = {.fd = -1, .error = 0, .length = 0, .keys = 0};
  char head[HEAD_LINES * WRITTEN_LINE_SIZE];
  const int len = format_head(head, rules, seed, monsters, load, digest);
  /* Made here, or there before: a file made here goes again on a failure. */
  bool made = false;
  w->fd = open_locked(path, replace, &made);
  if (w->fd < 0)
    return false;
  if (write_lines(w, head, static_cast<size_t>(len)))
    return true;
  close(w->fd);
  w->fd = -1;
  if (made)
    unlink(path);
  errno = w->error;
  return false;
}

/* The line of key into line (WRITTEN_LINE_SIZE bytes); its length. */
static int format_key(char *line, int key)
{
  return snprintf(line, WRITTEN_LINE_SIZE, "key %d\n", key);
}

bool recording_write(FILE *f, const recording_t *r)
{
  char line[HEAD_LINES * WRITTEN_LINE_SIZE];
  format_head(line, r->rules, r->seed, r->monsters, r->load, r->digest);
  fputs(line, f);
  for (uint32_t i = 0; i < r->key_count; i++) {
    format_key(line, r->keys[i]);
    fputs(line, f);
  }
  if (r->finished)
    fputs("end\n", f);
  return !ferror(f);
}

bool recording_add_key(recording_writer_t *w, int key)
{
  char line[WRITTEN_LINE_SIZE];
  const int len = format_key(line, key);
  if (!write_lines(w, line, static_cast<size_t>(len)))
    return false;
  w->keys++;
  return true;
}

bool recording_finish(recording_writer_t *w)
{
  write_lines(w, "end\n", 4);
  if (w->fd >= 0 && close(w->fd) != 0 && w->error == 0)
    w->error = errno;
  w->fd = -1;
  return w->error == 0;
}

void recording_close(recording_writer_t *w)
{
  if (w->fd >= 0)
    close(w->fd);
  w->fd = -1;
}
