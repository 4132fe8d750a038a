/*
 * The dungeon save file: its path under HOME, the big-endian byte routines,
 * the writer, the parser and the two file-level operations.
 *
 * Loading reads the whole file into memory and hands the bytes to
 * parse_dungeon, which builds the level aside and commits it only once
 * every value has been read and checked, so a refused file changes nothing.
 * Saving goes through file_replace: a complete file, with the old one's
 * permissions, takes the save file's name only once written, so a failed
 * save never costs the save that was there, and one killed midway leaves
 * nothing behind where the file system has unnamed files.
 */
#include "save_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_replace.h"
#include "report.h"

/* Room and staircase entries: x, y, w, h and x, y, one byte each. */
static constexpr size_t ROOM_BYTES = 4;
static constexpr size_t STAIR_BYTES = 2;
static constexpr size_t MARKER_BYTES = sizeof FILETYPE_MARKER - 1;
static constexpr size_t HEADER_BYTES = MARKER_BYTES + 4 + 4; /* marker, version, size */
static constexpr size_t GRID_BYTES = MAP_WIDTH * MAP_HEIGHT;
/* The loader reads no further. */
static constexpr size_t MAX_FILE_BYTES = SAVE_FILE_MAX_SIZE;
static_assert(MAX_FILE_BYTES == SAVE_FILE_FIXED_SIZE + (ROOM_BYTES + 2 * STAIR_BYTES) * UINT16_MAX,
              "a room and two staircases an entry, 65535 entries");

static_assert(MARKER_BYTES == 12, "the marker is 12 bytes, no terminator");
static_assert(HEADER_BYTES + 2 + GRID_BYTES + 3 * 2 == SAVE_FILE_FIXED_SIZE,
              "the fixed part is header, player cell, grid and three counts");

/* FNV-1a in 64 bits: a fixed function of the bytes, the same on every host. */
static constexpr uint64_t FNV_OFFSET_BASIS = 0xcbf29ce484222325u;
static constexpr uint64_t FNV_PRIME = 0x100000001b3u;

static constexpr int EXIT_FAILED = -1;

/* Reports "Error: <what>: <path>", then ": <why>" unless why is null, with
 * the path escaped; frees path and exits. */
[[noreturn]] static void fail(const char *what, char *path, const char *why)
{
  static char shown[ESCAPED_PATH_SIZE];
  fprintf(stderr, "Error: %s: %s%s%s\n", what, escape_text(path, shown, sizeof shown),
          why ? ": " : "", why ? why : "");
  free(path);
  exit(EXIT_FAILED);
}

/* head followed by tail in a malloc'd string; null when out of memory. */
static char *concat(const char *head, const char *tail)
{
  const size_t head_len = strlen(head);
  const size_t tail_size = strlen(tail) + 1;
  char *s = static_cast<char *>(malloc(head_len + tail_size));
  if (s == nullptr)
    return nullptr;
  memcpy(s, head, head_len);
  memcpy(s + head_len, tail, tail_size);
  return s;
}

char *save_path_from_home(const char *home)
{
  return concat(home, FILENAME);
}

/* The save file's path, which the caller frees; exits when there is none. */
static char *save_path(void)
{
  const char *home = getenv("HOME");
  if (home == nullptr) {
    fprintf(stderr, "Error: HOME is not set, so there is no save file path\n");
    exit(EXIT_FAILED);
  }
  char *path = save_path_from_home(home);
  if (path == nullptr) {
    fprintf(stderr, "Error: Out of memory forming the save file path\n");
    exit(EXIT_FAILED);
  }
  return path;
}

/* Reports that path could not be opened, for reading when loading, errno
 * why: first the line that scripts may rely on, as it always was, then
 * the reason on a line of its own, with what makes a missing folder or
 * save. Frees path and exits. */
[[noreturn]] static void fail_to_open(char *path, int why, bool loading)
{
  static char shown[ESCAPED_PATH_SIZE];
  fprintf(stderr, "Error: Cannot open file: %s\n", escape_text(path, shown, sizeof shown));
  char *slash = strrchr(path, '/');
  if (slash != nullptr)
    *slash = '\0'; /* path is its folder from here on */
  struct stat st;
  const bool no_folder = slash != nullptr && stat(path, &st) != 0 && errno == ENOENT;
  escape_text(path, shown, sizeof shown);
  if (why != ENOENT)
    fprintf(stderr, "%s.\n", strerror(why));
  else if (!loading)
    fprintf(stderr, "The folder %s is missing: mkdir -p %s makes it.\n", shown, shown);
  else if (no_folder)
    fprintf(stderr,
            "No level is saved yet, and the folder %s is missing: mkdir -p %s, then "
            "dungeon_generator --save saves one.\n",
            shown, shown);
  else
    fprintf(stderr, "No level is saved there yet: dungeon_generator --save saves one.\n");
  free(path);
  exit(EXIT_FAILED);
}

/* Reports that what has path's name is no file, as st says, for
 * reading: the line of a file that cannot be opened, then what it is.
 * Frees path and exits. */
[[noreturn]] static void fail_not_a_file(char *path, const struct stat &st)
{
  static char shown[ESCAPED_PATH_SIZE];
  fprintf(stderr, "Error: Cannot open file: %s\n", escape_text(path, shown, sizeof shown));
  fprintf(stderr, "It is %s, not a saved level: move it away or remove it.\n",
          file_kind_words(st.st_mode));
  free(path);
  exit(EXIT_FAILED);
}

/* Opens path for reading, a regular file only: a FIFO is never waited on
 * (it is opened without blocking, and looked at before any read), and a
 * directory or a device is refused as well. Reports and exits otherwise;
 * path is freed before the exit. */
static FILE *open_to_read(char *path)
{
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    fail_to_open(path, errno, true);
  struct stat st;
  const int flags = fstat(fd, &st) == 0 ? fcntl(fd, F_GETFL) : -1;
  if (flags >= 0 && !S_ISREG(st.st_mode)) {
    close(fd);
    fail_not_a_file(path, st);
  }
  FILE *f = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "r") : nullptr;
  if (f == nullptr) {
    const int why = errno;
    close(fd);
    fail_to_open(path, why, true);
  }
  return f;
}

/* Opens path or reports it and exits; path is freed before the exit. */
static FILE *open_or_exit(char *path, const char *mode)
{
  if (mode[0] == 'r')
    return open_to_read(path);
  FILE *f = fopen(path, mode);
  if (f == nullptr)
    fail_to_open(path, errno, false);
  return f;
}

FILE *open_save_file(const char *mode)
{
  char *path = save_path();
  FILE *f = open_or_exit(path, mode);
  free(path);
  return f;
}

void write_short(FILE *f, uint16_t val)
{
  fputc((val >> 8) & 0xff, f);
  fputc(val & 0xff, f);
}

void write_int(FILE *f, uint32_t val)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    fputc(static_cast<int>((val >> shift) & 0xff), f);
}

/* Reads n bytes most significant first; false if the stream ran dry. */
static bool read_big_endian(FILE *f, int n, uint32_t *val)
{
  uint32_t v = 0;
  for (int i = 0; i < n; i++) {
    const int c = fgetc(f);
    if (c == EOF)
      return false;
    v = (v << 8) | static_cast<uint32_t>(c);
  }
  *val = v;
  return true;
}

void read_short(FILE *f, uint16_t *val)
{
  uint32_t v;
  if (read_big_endian(f, 2, &v))
    *val = static_cast<uint16_t>(v);
}

void read_int(FILE *f, uint32_t *val)
{
  read_big_endian(f, 4, val);
}

static uint32_t file_size(const dungeon_t *d)
{
  return static_cast<uint32_t>(SAVE_FILE_FIXED_SIZE + ROOM_BYTES * d->room_count +
                               STAIR_BYTES * (d->upstair_count + d->downstair_count));
}

static void write_stairs(FILE *f, const position_t *list, uint16_t count)
{
  write_short(f, count);
  for (uint16_t i = 0; i < count; i++) {
    fputc(list[i].x, f);
    fputc(list[i].y, f);
  }
}

bool write_dungeon(FILE *f, const dungeon_t *d)
{
  fwrite(FILETYPE_MARKER, 1, MARKER_BYTES, f);
  write_int(f, VERSION);
  write_int(f, file_size(d));
  fputc(d->player_pos.x, f);
  fputc(d->player_pos.y, f);
  fwrite(d->hardness, 1, GRID_BYTES, f);
  write_short(f, d->room_count);
  for (uint16_t i = 0; i < d->room_count; i++) {
    const room_t &r = d->room_list[i];
    fputc(r.x, f);
    fputc(r.y, f);
    fputc(r.w, f);
    fputc(r.h, f);
  }
  write_stairs(f, d->upstair_list, d->upstair_count);
  write_stairs(f, d->downstair_list, d->downstair_count);
  return ferror(f) == 0;
}

/* Folds n bytes into an FNV-1a digest. */
static uint64_t fold(uint64_t digest, const uint8_t *bytes, size_t n)
{
  for (size_t i = 0; i < n; i++)
    digest = (digest ^ bytes[i]) * FNV_PRIME;
  return digest;
}

static uint64_t fold_count(uint64_t digest, uint16_t count)
{
  const uint8_t bytes[2] = {static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
  return fold(digest, bytes, sizeof bytes);
}

static uint64_t fold_stairs(uint64_t digest, const position_t *list, uint16_t count)
{
  digest = fold_count(digest, count);
  for (uint16_t i = 0; i < count; i++) {
    const uint8_t bytes[STAIR_BYTES] = {list[i].x, list[i].y};
    digest = fold(digest, bytes, sizeof bytes);
  }
  return digest;
}

/* The bytes in the order write_dungeon puts them after the header. */
uint64_t dungeon_digest(const dungeon_t *d)
{
  const uint8_t player[2] = {d->player_pos.x, d->player_pos.y};
  uint64_t digest = fold(FNV_OFFSET_BASIS, player, sizeof player);
  digest = fold(digest, &d->hardness[0][0], GRID_BYTES);
  digest = fold_count(digest, d->room_count);
  for (uint16_t i = 0; i < d->room_count; i++) {
    const room_t &r = d->room_list[i];
    const uint8_t bytes[ROOM_BYTES] = {r.x, r.y, r.w, r.h};
    digest = fold(digest, bytes, sizeof bytes);
  }
  digest = fold_stairs(digest, d->upstair_list, d->upstair_count);
  return fold_stairs(digest, d->downstair_list, d->downstair_count);
}

/* A read position in the bytes being parsed. */
typedef struct byte_cursor {
  const uint8_t *next;
  size_t left;
} byte_cursor_t;

/* The next n bytes, or null (and nothing consumed) when fewer remain. */
static const uint8_t *take(byte_cursor_t *c, size_t n)
{
  if (c->left < n)
    return nullptr;
  const uint8_t *p = c->next;
  c->next += n;
  c->left -= n;
  return p;
}

static bool take_short(byte_cursor_t *c, uint16_t *val)
{
  const uint8_t *p = take(c, 2);
  if (p == nullptr)
    return false;
  *val = static_cast<uint16_t>(p[0] << 8 | p[1]);
  return true;
}

/* malloc that treats an empty list as success, whatever malloc(0) gives. */
static bool alloc_list(void **out, size_t count, size_t size)
{
  *out = malloc(count * size);
  return *out != nullptr || count == 0;
}

static const char *parse_rooms(byte_cursor_t *c, uint16_t *count, room_t **list)
{
  if (!take_short(c, count))
    return "the file ends before the room count";
  const uint8_t *p = take(c, ROOM_BYTES * *count);
  if (p == nullptr)
    return "the file ends inside the room list";
  void *mem;
  if (!alloc_list(&mem, *count, sizeof(room_t)))
    return "out of memory";
  *list = static_cast<room_t *>(mem);
  for (uint16_t i = 0; i < *count; i++, p += ROOM_BYTES) {
    const room_t r = {.x = p[0], .y = p[1], .w = p[2], .h = p[3]};
    if (!is_on_grid(r.y, r.x) || r.x + r.w > MAP_WIDTH || r.y + r.h > MAP_HEIGHT)
      return "a room lies outside the 80 x 21 map";
    (*list)[i] = r;
  }
  return nullptr;
}

static const char *parse_stairs(byte_cursor_t *c, uint16_t *count, position_t **list,
                                const char *ends_before, const char *ends_inside,
                                const char *off_map)
{
  if (!take_short(c, count))
    return ends_before;
  const uint8_t *p = take(c, STAIR_BYTES * *count);
  if (p == nullptr)
    return ends_inside;
  void *mem;
  if (!alloc_list(&mem, *count, sizeof(position_t)))
    return "out of memory";
  *list = static_cast<position_t *>(mem);
  for (uint16_t i = 0; i < *count; i++, p += STAIR_BYTES) {
    if (!is_on_grid(p[1], p[0]))
      return off_map;
    (*list)[i] = {.x = p[0], .y = p[1]};
  }
  return nullptr;
}

/* Reads the level fields into out, a zeroed record kept apart from the
 * caller's until all of them have passed; its lists are freed unless handed on. */
static const char *parse_level(byte_cursor_t *c, dungeon_t *out)
{
  if (take(c, HEADER_BYTES) == nullptr)
    return "the file ends inside its header";
  const uint8_t *player = take(c, 2);
  if (player == nullptr)
    return "the file ends before the player's cell";
  if (!is_on_grid(player[1], player[0]))
    return "the player's cell lies outside the 80 x 21 map";
  out->player_pos = {.x = player[0], .y = player[1]};
  const uint8_t *grid = take(c, GRID_BYTES);
  if (grid == nullptr)
    return "the file ends inside the hardness grid";
  memcpy(out->hardness, grid, GRID_BYTES);

  const char *why = parse_rooms(c, &out->room_count, &out->room_list);
  if (why == nullptr)
    why = parse_stairs(c, &out->upstair_count, &out->upstair_list,
                       "the file ends before the up-staircase count",
                       "the file ends inside the up-staircase list",
                       "an up staircase lies outside the 80 x 21 map");
  if (why == nullptr)
    why = parse_stairs(c, &out->downstair_count, &out->downstair_list,
                       "the file ends before the down-staircase count",
                       "the file ends inside the down-staircase list",
                       "a down staircase lies outside the 80 x 21 map");
  return why;
}

const char *parse_dungeon(const uint8_t *bytes, size_t len, dungeon_t *d)
{
  byte_cursor_t c = {.next = bytes, .left = len};
  dungeon_t p = {};
  const char *why = parse_level(&c, &p);
  if (why != nullptr) {
    free_dungeon(&p);
    return why;
  }
  memcpy(d->hardness, p.hardness, GRID_BYTES);
  d->player_pos = p.player_pos;
  d->room_count = p.room_count;
  d->room_list = p.room_list;
  d->upstair_count = p.upstair_count;
  d->upstair_list = p.upstair_list;
  d->downstair_count = p.downstair_count;
  d->downstair_list = p.downstair_list;
  return nullptr;
}

void load_dungeon(dungeon_t *d)
{
  char *path = save_path();
  FILE *f = open_or_exit(path, "r");
  uint8_t *bytes = static_cast<uint8_t *>(malloc(MAX_FILE_BYTES));
  if (bytes == nullptr) {
    fclose(f);
    fail("Cannot load file", path, "out of memory");
  }
  const size_t len = fread(bytes, 1, MAX_FILE_BYTES, f);
  const int read_error = ferror(f) ? errno : 0;
  fclose(f);
  if (read_error != 0) {
    free(bytes);
    fail("Cannot read file", path, strerror(read_error));
  }
  const char *why = parse_dungeon(bytes, len, d);
  free(bytes);
  if (why != nullptr)
    fail("Cannot load file", path, why);
  free(path);
}

void save_dungeon(dungeon_t *d)
{
  char *path = save_path();
  file_replacement_t r;
  if (!file_replace_open(&r, path, FILE_REPLACE_OLD_MODE))
    fail_to_open(path, errno, false);
  if (!write_dungeon(r.f, d)) {
    const int error = errno != 0 ? errno : EIO;
    file_replace_abandon(&r);
    fail("Cannot write file", path, strerror(error));
  }
  if (!file_replace_commit(&r))
    fail("Cannot write file", path, strerror(errno));
  free(path);
}
