/*
 * The saved game's file. Reading is as strict as the recording reader,
 * whose stream it hands the rest of the file to: the lines before the
 * recording are read into a scratch record, bounded in length, and the
 * level is parsed (then let go) to prove it is a level with the digest
 * the recording names; the state, when there is one, is parsed (then let
 * go) to prove the rules could have reached it. Only then does the
 * caller's record get anything.
 *
 * Writing goes through file_replace, so the file on disk is always a whole
 * saved game: the new one or the one before.
 */
#include "saved_game.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_replace.h"
#include "game_snapshot.h"
#include "home_file.h"
#include "save_file.h"
#include "shown_text.h"
#include "text_field.h"
#include "text_lines.h"

static_assert(SAVE_FILE_FIXED_SIZE == 1708 && SAVE_FILE_MAX_SIZE == 525988,
              "the reader's message states the level's sizes");
static_assert(GAME_SNAPSHOT_MAX_SIZE == 4194304, "the reader's message states the state's size");

bool saved_game_path(char *path, size_t size, char *error, size_t error_size)
{
  return home_file_path(SAVED_GAME_FILENAME, "saved game file", path, size, error, error_size);
}

void saved_game_free(saved_game_t *s)
{
  recording_free(&s->game);
  free(s->level);
  free(s->state);
  *s = {};
}

void saved_game_set_state(saved_game_t *s, char *state, size_t size)
{
  free(s->state);
  s->state = state;
  s->state_size = size;
}

bool saved_game_begin(saved_game_t *s, uint32_t rules, uint32_t seed, uint32_t monsters,
                      const dungeon_t *level)
{
  *s = {};
  s->game = {.version = RECORDING_VERSION,
             .rules = rules,
             .seed = seed,
             .monsters = monsters,
             .load = level != nullptr,
             .has_digest = level != nullptr,
             .digest = level ? dungeon_digest(level) : 0,
             .finished = false,
             .keys = nullptr,
             .key_count = 0};
  if (!level)
    return true;
  char *bytes = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&bytes, &len);
  bool laid_out = f && write_dungeon(f, level);
  if (f && fclose(f) != 0)
    laid_out = false;
  if (!laid_out) {
    free(bytes);
    *s = {};
    return false;
  }
  s->level = reinterpret_cast<uint8_t *>(bytes);
  s->level_size = len;
  return true;
}

bool saved_game_add_key(saved_game_t *s, int key)
{
  return recording_append_key(&s->game, &s->key_room, key);
}

const char *saved_game_level(const saved_game_t *s, dungeon_t *d)
{
  return parse_dungeon(s->level, s->level_size, d);
}

/* ---- reading ---- */

/* The level's size lines of hexadecimal digits into s->level. */
static const char *read_level_bytes(line_reader_t *rd, saved_game_t *s)
{
  s->level = static_cast<uint8_t *>(malloc(s->level_size));
  if (!s->level)
    return "out of memory for the level";
  return hex_lines_read(rd, s->level, s->level_size) ? nullptr : "expected a line of the level";
}

/* The state's size bytes, whole lines, into s->state; *lines counts them. */
static const char *read_state_bytes(line_reader_t *rd, saved_game_t *s, uint32_t *lines)
{
  uint32_t size = 0;
  if (!line_next(rd) || !labelled_number_read(rd->line, "state", 1, GAME_SNAPSHOT_MAX_SIZE, &size))
    return "expected \"state N\" of 1 to 4194304 bytes";
  s->state = static_cast<char *>(malloc(size));
  if (!s->state)
    return "out of memory for the state";
  s->state_size = fread(s->state, 1, size, rd->f);
  if (s->state_size != size || s->state[size - 1] != '\n' || memchr(s->state, '\0', size))
    return "its state is cut short or holds a zero byte";
  for (size_t i = 0; i < size; i++)
    *lines += s->state[i] == '\n';
  return nullptr;
}

/* The next byte, given back; EOF at the end. */
static int peek(FILE *f)
{
  const int c = getc(f);
  return c == EOF || ungetc(c, f) == EOF ? EOF : c;
}

/* The lines before the recording into s, with *keys the count it gives
 * and *state_lines the lines of its state. */
static const char *read_head(line_reader_t *rd, saved_game_t *s, uint32_t *keys,
                             uint32_t *state_lines)
{
  if (!line_next(rd) || strncmp(rd->line, SAVED_GAME_FORMAT " ", sizeof SAVED_GAME_FORMAT) != 0 ||
      (strcmp(rd->line + sizeof SAVED_GAME_FORMAT, "1") != 0 &&
       strcmp(rd->line + sizeof SAVED_GAME_FORMAT, "2") != 0))
    return "expected the header \"" SAVED_GAME_FORMAT " 2\" (or version 1)";
  const bool has_state = rd->line[sizeof SAVED_GAME_FORMAT] == '2';
  if (!line_next(rd) || !labelled_number_read(rd->line, "keys", 0, RECORDING_KEYS_MAX, keys))
    return "expected \"keys N\"";
  if (!line_next(rd) || (strcmp(rd->line, "reveal yes") != 0 && strcmp(rd->line, "reveal no") != 0))
    return "expected \"reveal yes\" or \"reveal no\"";
  s->reveal = strcmp(rd->line, "reveal yes") == 0;
  /* The level comes next, or what follows it: look before taking. */
  if (peek(rd->f) == 'l') {
    uint32_t size = 0;
    if (!line_next(rd) ||
        !labelled_number_read(rd->line, "level", SAVE_FILE_FIXED_SIZE, SAVE_FILE_MAX_SIZE, &size))
      return "expected \"level N\" of 1708 to 525988 bytes, or what follows";
    s->level_size = size;
    if (const char *why = read_level_bytes(rd, s))
      return why;
  }
  return has_state ? read_state_bytes(rd, s, state_lines) : nullptr;
}

/* Whether the recording fits what the lines before it said; null if so. */
static const char *check_recording(const saved_game_t *s, uint32_t keys)
{
  const recording_t &r = s->game;
  if (r.finished)
    return "its recording ends with \"end\", as only a game played to its end does";
  if (r.key_count != keys)
    return "its recording holds another number of keys than it says: it was cut short";
  if (r.load != (s->level != nullptr) || (r.load && !r.has_digest))
    return "its recording and its level disagree on where the level came from";
  if (r.load) {
    dungeon_t level = {};
    const char *why = saved_game_level(s, &level);
    if (why)
      return why;
    const bool same = dungeon_digest(&level) == r.digest;
    free_dungeon(&level);
    if (!same)
      return "its level is not the one its recording was played on";
  }
  return nullptr;
}

/* Whether the state is one its game could reach in its keys; null if so,
 * else why not, with *line its line in the file (0: the whole state). */
static const char *check_state(const saved_game_t *s, uint32_t first_line, uint32_t *line)
{
  if (!s->state)
    return nullptr;
  game_snapshot_t st;
  const char *why = saved_game_state(s, &st, line);
  const uint64_t most_turns =
      static_cast<uint64_t>(s->game.key_count) * (st.game.rules && st.game.rules->runs ? RUN_TURNS_MAX : 1);
  if (!why && st.game.rules->number != s->game.rules)
    why = "its state is played under other rules than its recording";
  else if (!why && st.game.player_turns > most_turns)
    why = "its state has taken more turns than its recording's keys can";
  game_snapshot_free(&st);
  if (*line != 0)
    *line += first_line;
  return why;
}

const char *saved_game_state(const saved_game_t *s, game_snapshot_t *st, uint32_t *line)
{
  dungeon_t first = {};
  *line = 0;
  if (s->level && saved_game_level(s, &first)) {
    memset(st, 0, sizeof *st);
    return "out of memory for its level"; /* read once already */
  }
  const char *why = game_snapshot_read(s->state, s->state_size, s->game.seed, s->game.monsters,
                                       s->level ? &first : nullptr, st, line);
  free_dungeon(&first);
  return why;
}

/* What to say of something in the saved game's place: not_regular says
 * what it is. */
static void say_not_a_file(const char *path, const char *not_regular, char *error, size_t size)
{
  snprintf(error, size,
           "%s is %s, not a saved game: move it away or remove it, and qovarn can save "
           "games there",
           shown_text(path), not_regular);
}

/* The saved game at path open for reading, or null: then found says why,
 * with error set unless there is none. */
static FILE *open_save(const char *path, saved_game_found_t *found, char *error, size_t size)
{
  const char *not_regular = nullptr;
  const int fd = home_file_open(path, O_RDONLY, 0, &not_regular);
  FILE *f = fd >= 0 ? fdopen(fd, "r") : nullptr;
  if (f)
    return f;
  const int why = errno;
  if (fd >= 0)
    close(fd);
  *found = !not_regular && why == ENOENT ? SAVED_GAME_NONE : SAVED_GAME_NOT_A_FILE;
  if (not_regular)
    say_not_a_file(path, not_regular, error, size);
  else if (why != ENOENT)
    snprintf(error, size, "Cannot open the saved game %s: %s", shown_text(path), strerror(why));
  return nullptr;
}

saved_game_found_t saved_game_read(const char *path, saved_game_t *s, char *error, size_t size)
{
  *s = {};
  saved_game_found_t found = SAVED_GAME_NONE;
  FILE *f = open_save(path, &found, error, size);
  if (!f)
    return found;
  saved_game_t scratch = {};
  line_reader_t rd = {.f = f, .line_no = 0, .line = {}};
  uint32_t keys = 0;
  uint32_t state_lines = 0;
  const char *head_why = read_head(&rd, &scratch, &keys, &state_lines);
  const bool unreadable = head_why && ferror(f);
  const int read_errno = errno;
  /* The state's lines come before the recording's. */
  const uint32_t state_line = rd.line_no;
  /* The recording reader writes its own line into error. */
  const bool read = !head_why && recording_read_stream(f, path, rd.line_no + state_lines,
                                                       &scratch.game, error, size);
  fclose(f);
  uint32_t why_line = 0;
  const char *why = read ? check_recording(&scratch, keys) : nullptr;
  if (read && !why)
    why = check_state(&scratch, state_line, &why_line);
  if (unreadable)
    snprintf(error, size, "Cannot read the saved game %s: %s", shown_text(path),
             strerror(read_errno));
  else if (head_why || (why && why_line != 0))
    snprintf(error, size, "the saved game %s is damaged at line %" PRIu32 ": %s",
             shown_text(path), head_why ? rd.line_no : why_line, head_why ? head_why : why);
  else if (why)
    snprintf(error, size, "the saved game %s is damaged: %s", shown_text(path), why);
  if (!read || why) {
    saved_game_free(&scratch);
    return SAVED_GAME_REFUSED;
  }
  scratch.key_room = scratch.game.key_count;
  *s = scratch;
  return SAVED_GAME_READ;
}

/* ---- writing ---- */

/* The whole file for s, laid out on f. */
static bool lay_out(FILE *f, const saved_game_t *s)
{
  fprintf(f, SAVED_GAME_FORMAT " %d\nkeys %" PRIu32 "\nreveal %s\n",
          s->state ? SAVED_GAME_VERSION : 1, s->game.key_count, s->reveal ? "yes" : "no");
  if (s->level) {
    fprintf(f, "level %zu\n", s->level_size);
    hex_lines_write(f, s->level, s->level_size);
  }
  if (s->state) {
    fprintf(f, "state %zu\n", s->state_size);
    fwrite(s->state, 1, s->state_size, f);
  }
  return !ferror(f) && recording_write(f, &s->game);
}

/* Writes s to path, over what has the name or (only_new) only where
 * nothing has. */
static bool write_save(const char *path, const saved_game_t *s, bool only_new, char *error,
                       size_t size)
{
  file_replacement_t r;
  bool opened = file_replace_open(&r, path, FILE_REPLACE_NEW_MODE);
  if (!opened && errno == ENOENT && make_parent_dir(path))
    opened = file_replace_open(&r, path, FILE_REPLACE_NEW_MODE);
  bool saved = false;
  if (opened && !lay_out(r.f, s)) {
    const int why = errno != 0 ? errno : EIO;
    file_replace_abandon(&r);
    errno = why;
  } else if (opened) {
    saved = only_new ? file_replace_commit_new(&r) : file_replace_commit(&r);
  }
  const int why = errno;
  if (!saved)
    snprintf(error, size, "%s", why == EEXIST ? "another game is saved there" : strerror(why));
  errno = why;
  return saved;
}

bool saved_game_write(const char *path, const saved_game_t *s, char *error, size_t size)
{
  return write_save(path, s, false, error, size);
}

bool saved_game_write_new(const char *path, const saved_game_t *s, char *error, size_t size)
{
  return write_save(path, s, true, error, size);
}

bool saved_game_file_at(const char *path, saved_game_file_t *f)
{
  struct stat st;
  if (stat(path, &st) != 0)
    return false;
  *f = {.device = static_cast<uint64_t>(st.st_dev), .inode = static_cast<uint64_t>(st.st_ino)};
  return true;
}

bool saved_game_remove(const char *path, const saved_game_file_t *own, char *error, size_t size)
{
  saved_game_file_t now = {};
  if (!saved_game_file_at(path, &now) && errno == ENOENT)
    return true;
  if (own && (now.device != own->device || now.inode != own->inode))
    return true; /* another game's */
  const char *not_regular = nullptr;
  const int fd = home_file_open(path, O_RDONLY, 0, &not_regular);
  if (fd >= 0)
    close(fd);
  if (not_regular) {
    say_not_a_file(path, not_regular, error, size);
    return false;
  }
  /* A symbolic link in the saved game's place stays, for the next game to
   * be saved through it; the game it leads to goes. */
  char target[PATH_MAX];
  if (file_link_target(path, target, sizeof target) && (unlink(target) == 0 || errno == ENOENT))
    return true;
  snprintf(error, size, "Cannot remove the saved game %s: %s", shown_text(path), strerror(errno));
  return false;
}
