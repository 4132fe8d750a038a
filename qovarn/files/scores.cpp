/*
 * The scores file. Writers and readers take a whole-file lock (flock: an
 * exclusive one to append, a shared one to read), so a line is never read
 * half written and two games ending at once both append theirs. Only a
 * regular file is opened: a FIFO or a device in its place is refused. The new
 * line goes out in one write and is synced before the lock is let go; a
 * write that fails cuts the file back to where it was.
 *
 * The table is built in one pass with bounded memory whatever the file's
 * length: the best SCORES_SHOWN games kept in order, and a count of the
 * games that rank above the one to be marked.
 */
#include "scores.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_replace.h"
#include "home_file.h"
#include "report.h"
#include "shown_text.h"
#include "text_field.h"
#include "write_all.h"

/* Which outcome each word names, in score_outcome_t order. */
static const char *const OUTCOME_WORDS[] = {"won", "lost", "quit"};
static_assert(sizeof OUTCOME_WORDS / sizeof *OUTCOME_WORDS == SCORE_QUIT + 1, "one word each");

score_outcome_t score_outcome_of(game_state_t state)
{
  return state == GAME_WON ? SCORE_WON : state == GAME_LOST ? SCORE_LOST : SCORE_QUIT;
}

const char *score_outcome_word(score_outcome_t o)
{
  return OUTCOME_WORDS[o];
}

/* The shape of a date: '9' a digit, '+' a sign, anything else itself. */
static constexpr char DATE_SHAPE[] = "9999-99-99T99:99:99+9999";
static_assert(sizeof DATE_SHAPE == SCORE_DATE_SIZE, "the date's size");

/* What a date is when the clock cannot be read as one. */
static constexpr char NO_DATE[] = "1970-01-01T00:00:00+0000";

/* Closes a last line found without its newline: it was cut short, and
 * stays damaged rather than becoming a line that reads as another game. */
static constexpr char CUT_MARK[] = " (cut short)\n";

/* A file made here: readable by all, as the level save is. */
static constexpr int FILE_MODE = 0644;

void score_format(const score_t *s, char *line)
{
  const int len =
      snprintf(line, SCORE_LINE_SIZE, "%s seed %u %s kills %u turns %u depth %u", s->date, s->seed,
               OUTCOME_WORDS[s->outcome], s->kills, s->turns, s->depth);
  if (s->known)
    snprintf(line + len, SCORE_LINE_SIZE - static_cast<size_t>(len),
             " monsters %u placed %u reveal %s", s->monsters, s->placed, s->reveal ? "yes" : "no");
}

/* The two digits at p as a number. */
static int two_digits(const char *p)
{
  return (p[0] - '0') * 10 + (p[1] - '0');
}

static bool is_date(const char *text, size_t len)
{
  if (len != SCORE_DATE_SIZE - 1)
    return false;
  for (size_t i = 0; i < len; i++) {
    const char want = DATE_SHAPE[i];
    const char c = text[i];
    if (want == '9' ? (c < '0' || c > '9') : want == '+' ? (c != '+' && c != '-') : c != want)
      return false;
  }
  const int month = two_digits(text + 5);
  const int day = two_digits(text + 8);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && two_digits(text + 11) <= 23 &&
         two_digits(text + 14) <= 59 && two_digits(text + 17) <= 60;
}

/* The next word of *p into word (size bytes, zero-terminated); words are
 * separated by exactly one space. False when there is none or it does not
 * fit. */
static bool next_word(const char **p, char *word, size_t size)
{
  const char *start = *p;
  const char *end = strchr(start, ' ');
  const size_t len = end ? static_cast<size_t>(end - start) : strlen(start);
  if (len == 0 || len >= size)
    return false;
  memcpy(word, start, len);
  word[len] = '\0';
  *p = end ? end + 1 : start + len;
  return !end || end[1] != '\0';
}

/* "name N": the label, then a decimal number. */
static bool read_labelled(const char **p, const char *label, uint32_t *value)
{
  char word[SCORE_LINE_SIZE];
  return next_word(p, word, sizeof word) && strcmp(word, label) == 0 &&
         next_word(p, word, sizeof word) && parse_decimal(word, UINT32_MAX, value);
}

/* "reveal yes" or "reveal no". */
static bool read_reveal(const char **p, bool *reveal)
{
  char word[SCORE_LINE_SIZE];
  if (!next_word(p, word, sizeof word) || strcmp(word, "reveal") != 0 ||
      !next_word(p, word, sizeof word))
    return false;
  *reveal = strcmp(word, "yes") == 0;
  return *reveal || strcmp(word, "no") == 0;
}

bool score_parse(const char *line, score_t *s)
{
  score_t read = {};
  char word[SCORE_LINE_SIZE];
  const char *p = line;
  if (!next_word(&p, word, sizeof word) || !is_date(word, strlen(word)))
    return false;
  memcpy(read.date, word, SCORE_DATE_SIZE);
  if (!read_labelled(&p, "seed", &read.seed) || !next_word(&p, word, sizeof word))
    return false;
  bool known = false;
  for (int o = SCORE_WON; o <= SCORE_QUIT; o++) {
    if (strcmp(word, OUTCOME_WORDS[o]) == 0) {
      read.outcome = static_cast<score_outcome_t>(o);
      known = true;
    }
  }
  if (!known || !read_labelled(&p, "kills", &read.kills) ||
      !read_labelled(&p, "turns", &read.turns) || !read_labelled(&p, "depth", &read.depth) ||
      read.depth == 0)
    return false;
  /* An older line ends here. */
  read.known = *p != '\0';
  if (read.known && (!read_labelled(&p, "monsters", &read.monsters) ||
                     !read_labelled(&p, "placed", &read.placed) || !read_reveal(&p, &read.reveal)))
    return false;
  if (*p != '\0')
    return false;
  *s = read;
  return true;
}

uint32_t score_level_monsters(const score_t *s)
{
  if (s->known)
    return min(s->monsters, s->placed);
  return s->outcome == SCORE_WON && s->kills == 0 ? 0 : SCORE_OLD_MONSTERS;
}

bool score_counts(const score_t *s)
{
  return !(s->known && s->reveal) && s->turns > 0 && score_level_monsters(s) > 0;
}

/* The square root of n, rounded down. */
static uint64_t root(uint64_t n)
{
  uint64_t r = 0;
  while ((r + 1) * (r + 1) <= n)
    r++;
  return r;
}

/* The monsters of a level of s that count: no more than a full level. */
static uint64_t counted_monsters(const score_t *s)
{
  return min(score_level_monsters(s), static_cast<uint32_t>(SCORE_FULL_LEVEL));
}

uint64_t score_kill_worth(const score_t *s)
{
  return root(10 * counted_monsters(s));
}

uint64_t score_points(const score_t *s)
{
  const uint64_t depth = s->depth;
  const uint64_t kills = min(static_cast<uint64_t>(s->kills), counted_monsters(s) * depth);
  return score_kill_worth(s) * kills + SCORE_DEPTH_POINTS * (depth - 1) +
         (s->outcome == SCORE_WON ? SCORE_WIN_POINTS * depth : 0);
}

bool score_beats(const score_t *a, const score_t *b)
{
  const bool a_counts = score_counts(a);
  if (a_counts != score_counts(b))
    return a_counts;
  const uint64_t a_points = score_points(a);
  const uint64_t b_points = score_points(b);
  if (a_points != b_points)
    return a_points > b_points;
  return a->turns < b->turns;
}

void score_set_date(score_t *s, time_t when)
{
  struct tm local;
  if (!localtime_r(&when, &local) ||
      strftime(s->date, sizeof s->date, "%Y-%m-%dT%H:%M:%S%z", &local) != SCORE_DATE_SIZE - 1 ||
      !is_date(s->date, SCORE_DATE_SIZE - 1))
    memcpy(s->date, NO_DATE, sizeof NO_DATE);
}

bool scores_path(char *path, size_t size, char *error, size_t error_size)
{
  return home_file_path(SCORES_FILENAME, "scores file", path, size, error, error_size);
}

/* ---- reading ---- */

/* What read_line found. */
typedef enum line_kind { LINE_SOUND, LINE_DAMAGED, LINE_NONE } line_kind_t;

/* One line, consumed whole with its newline, into line without it. A line
 * too long for SCORE_LINE_SIZE, holding a zero byte or ending the file
 * without a newline is damaged. *offset advances past what was read. */
static line_kind_t read_line(FILE *f, char *line, uint64_t *offset)
{
  size_t len = 0;
  bool damaged = false;
  int c;
  while ((c = getc(f)) != EOF) {
    ++*offset;
    if (c == '\n') {
      line[len] = '\0';
      return damaged ? LINE_DAMAGED : LINE_SOUND;
    }
    if (c == '\0' || len + 1 >= SCORE_LINE_SIZE)
      damaged = true;
    else
      line[len++] = static_cast<char>(c);
  }
  return len > 0 || damaged ? LINE_DAMAGED : LINE_NONE;
}

/* Puts s into the table's top games if it belongs there; is_own marks it. */
static void table_offer(score_table_t *t, const score_t *s, bool is_own)
{
  uint32_t at = 0;
  while (at < t->shown && !score_beats(s, &t->top[at]))
    at++;
  if (at == SCORES_SHOWN)
    return;
  const uint32_t moved = min(t->shown, SCORES_SHOWN - 1) - at;
  memmove(&t->top[at + 1], &t->top[at], moved * sizeof *t->top);
  t->top[at] = *s;
  t->shown = min(t->shown + 1, SCORES_SHOWN);
  if (t->marked >= static_cast<int32_t>(at))
    t->marked = t->marked + 1 < SCORES_SHOWN ? t->marked + 1 : -1;
  if (is_own)
    t->marked = static_cast<int32_t>(at);
}

/* Builds t from f, read from its start. own, when given, is the game to
 * mark, whose line starts at own_offset. False when the stream fails. */
static bool read_table(FILE *f, score_table_t *t, const score_t *own, uint64_t own_offset)
{
  *t = {};
  t->marked = -1;
  if (own) {
    t->has_own = true;
    t->own = *own;
    t->own_rank = 1;
  }
  char line[SCORE_LINE_SIZE];
  uint64_t offset = 0;
  for (uint64_t line_no = 1;; line_no++) {
    const uint64_t start = offset;
    const line_kind_t kind = read_line(f, line, &offset);
    score_t s;
    if (kind == LINE_NONE)
      break;
    if (kind == LINE_DAMAGED || !score_parse(line, &s)) {
      if (t->damaged++ == 0)
        t->first_damaged = line_no;
      continue;
    }
    t->games++;
    const bool is_own = own && start == own_offset;
    table_offer(t, &s, is_own);
    /* Equals rank by the order they ended in. */
    if (own && !is_own && (start < own_offset ? !score_beats(own, &s) : score_beats(&s, own)))
      t->own_rank++;
  }
  return !ferror(f);
}

/* ---- writing ---- */

/* Opens path with flags, as a regular file only; -1 when it cannot, with
 * the reason in error, but for a file missing that flags would not make
 * (errno ENOENT, error untouched). */
static int open_scores(const char *path, int flags, char *error, size_t size)
{
  const char *not_regular = nullptr;
  int fd = home_file_open(path, flags, FILE_MODE, &not_regular);
  /* The folder is made before play; a game removes nothing, but a person may. */
  if (fd < 0 && !not_regular && errno == ENOENT && (flags & O_CREAT) != 0 && make_parent_dir(path))
    fd = home_file_open(path, flags, FILE_MODE, &not_regular);
  if (fd >= 0 || (!not_regular && errno == ENOENT && (flags & O_CREAT) == 0))
    return fd;
  if (not_regular) {
    snprintf(error, size, "the scores file %s is %s, not a file: move it away or remove it",
             shown_text(path), not_regular);
    errno = EINVAL; /* anything but missing */
  } else
    snprintf(error, size, "Cannot open the scores file %s: %s", shown_text(path), strerror(errno));
  return -1;
}

static bool lock_file(int fd, int how)
{
  int got;
  while ((got = flock(fd, how)) != 0 && errno == EINTR) {
  }
  return got == 0;
}

/* Appends line (with its newline) to fd, which is open for appending and
 * locked, after closing a last line that lacks its newline. *start is
 * where line begins. On failure the file is cut back to its old length. */
static bool append_line(int fd, const char *line, uint64_t *start)
{
  struct stat st;
  if (fstat(fd, &st) != 0)
    return false;
  const off_t old_size = st.st_size;
  char last = '\n';
  if (old_size > 0 && pread(fd, &last, 1, old_size - 1) != 1)
    return false;
  const char *closing = last == '\n' ? "" : CUT_MARK;
  char bytes[sizeof CUT_MARK + SCORE_LINE_SIZE + 1];
  const int len = snprintf(bytes, sizeof bytes, "%s%s\n", closing, line);
  *start = static_cast<uint64_t>(old_size) + strlen(closing);
  if (write_all(fd, bytes, static_cast<size_t>(len)) && fsync(fd) == 0)
    return true;
  const int why = errno;
  if (ftruncate(fd, old_size) != 0) {
    /* Nothing more can be done; the reason that counts is the first. */
  }
  errno = why;
  return false;
}

/* Reads the table from fd, which is then closed (letting the lock go). */
static bool read_table_from(int fd, score_table_t *t, const score_t *own, uint64_t own_offset)
{
  FILE *f = lseek(fd, 0, SEEK_SET) == 0 ? fdopen(fd, "r") : nullptr;
  if (!f) {
    const int why = errno;
    close(fd);
    errno = why;
    return false;
  }
  const bool read = read_table(f, t, own, own_offset);
  const int why = errno;
  fclose(f);
  errno = why;
  return read;
}

bool scores_check(const char *path, char *error, size_t size)
{
  const int fd = open_scores(path, O_RDWR | O_APPEND, error, size);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  if (errno != ENOENT)
    return false;
  /* None yet: the first game to end makes it, in a folder it may write.
   * The game's folder is made before play when missing, but not the
   * folder a link leads to: that one must be there. */
  struct stat st;
  const bool linked = lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
  char made[PATH_MAX];
  char dir[PATH_MAX];
  if (linked && !file_link_target(path, made, sizeof made)) {
    snprintf(error, size, "Cannot make the scores file %s: %s", shown_text(path), strerror(errno));
    return false;
  }
  if (!home_file_dir_of(linked ? made : path, dir, sizeof dir) ||
      faccessat(AT_FDCWD, dir, W_OK | X_OK, AT_EACCESS) == 0 || (errno == ENOENT && !linked))
    return true;
  if (linked) {
    const int why = errno;
    char shown_made[ESCAPED_PATH_SIZE];
    escape_text(made, shown_made, sizeof shown_made);
    snprintf(error, size, "Cannot make the scores file %s, a link to %s: %s", shown_text(path),
             shown_made, strerror(why));
  } else
    snprintf(error, size, "Cannot make the scores file %s: %s", shown_text(path), strerror(errno));
  return false;
}

bool scores_add(const char *path, const score_t *s, score_table_t *t, char *error, size_t size)
{
  const int fd = open_scores(path, O_RDWR | O_APPEND | O_CREAT, error, size);
  if (fd < 0)
    return false;
  char line[SCORE_LINE_SIZE];
  score_format(s, line);
  uint64_t start = 0;
  if (!lock_file(fd, LOCK_EX) || !append_line(fd, line, &start)) {
    snprintf(error, size, "Cannot add the score to %s: %s", shown_text(path), strerror(errno));
    close(fd);
    return false;
  }
  if (!read_table_from(fd, t, s, start)) {
    snprintf(error, size, "Cannot read the scores file %s: %s", shown_text(path), strerror(errno));
    return false;
  }
  return true;
}

bool scores_read(const char *path, score_table_t *t, char *error, size_t size)
{
  errno = 0;
  const int fd = open_scores(path, O_RDONLY, error, size);
  if (fd < 0 && errno == ENOENT) {
    *t = {};
    t->marked = -1;
    return true;
  }
  if (fd < 0)
    return false;
  if (!lock_file(fd, LOCK_SH)) {
    snprintf(error, size, "Cannot lock the scores file %s: %s", shown_text(path), strerror(errno));
    close(fd);
    return false;
  }
  if (!read_table_from(fd, t, nullptr, 0)) {
    snprintf(error, size, "Cannot read the scores file %s: %s", shown_text(path), strerror(errno));
    return false;
  }
  return true;
}

/* ---- the table ---- */

/* A game played with reveal shows its score marked with this, and the
 * table says what the mark means. */
static constexpr char REVEAL_MARK = '*';

/* How the table counts, below it. */
static constexpr char SCORE_RULE[] =
    "Score: each kill 10 with 10 monsters a level (3 with 1, 14 from 20 on), counted\n"
    "up to a level's monsters for each level deep; 50 a level below the first; a\n"
    "win 300 a level deep, above any loss as deep or less.\n";

static void print_row(FILE *out, char mark, uint64_t rank, const score_t *s)
{
  char placed[16] = "?"; /* an older line did not say */
  if (s->known)
    snprintf(placed, sizeof placed, "%u", s->placed);
  const bool revealed = s->known && s->reveal;
  /* The date as "2025-03-04 21:07": the minute is enough to tell games apart. */
  fprintf(out, "%c %4llu  %5llu%c  %.10s %.5s  %-7s  %5u  %6s  %6u  %5u  %u\n", mark,
          static_cast<unsigned long long>(rank), static_cast<unsigned long long>(score_points(s)),
          revealed ? REVEAL_MARK : ' ', s->date, s->date + 11, OUTCOME_WORDS[s->outcome], s->kills,
          placed, s->turns, s->depth, s->seed);
}

void scores_print(FILE *out, const score_table_t *t)
{
  if (t->games == 0) {
    fputs("No game has ended yet.\n", out);
    return;
  }
  fprintf(out, "The best %u of %llu game%s%s:\n", t->shown,
          static_cast<unsigned long long>(t->games), t->games == 1 ? "" : "s",
          t->has_own ? " (> marks this one)" : "");
  fputs("  Rank  Score   Ended             Outcome  Kills  Placed   Turns  Depth  Seed\n", out);
  bool revealed = false;
  for (uint32_t i = 0; i < t->shown; i++) {
    print_row(out, static_cast<int32_t>(i) == t->marked ? '>' : ' ', i + 1, &t->top[i]);
    revealed = revealed || (t->top[i].known && t->top[i].reveal);
  }
  if (t->has_own && t->marked < 0) {
    fputs("   ...\n", out);
    print_row(out, '>', t->own_rank, &t->own);
    revealed = revealed || (t->own.known && t->own.reveal);
  }
  if (revealed)
    fprintf(out, "%c played with --reveal, so ranked after every game played without.\n",
            REVEAL_MARK);
  fputs(SCORE_RULE, out);
}

void scores_warn(FILE *err, const char *path, const score_table_t *t)
{
  if (t->damaged == 0)
    return;
  fprintf(err, "Warning: %s has %llu damaged line%s (the first is line %llu), skipped\n",
          shown_text(path), static_cast<unsigned long long>(t->damaged), t->damaged == 1 ? "" : "s",
          static_cast<unsigned long long>(t->first_damaged));
}
