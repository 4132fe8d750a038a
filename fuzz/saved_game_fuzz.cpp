/*
 * libFuzzer target for the saved game's reader. Whatever the bytes, the
 * reader either refuses them with one line naming the file and leaves the
 * record empty, or accepts a game that can go on: not played to its end,
 * within every limit, holding the keys it said, a --load game's level one
 * that parses with the digest its recording names, and a state (when it
 * has one) that reads and is written again as the same text, and that the
 * rules take up and play on from without fault. An accepted game written
 * out again reads back as the same game.
 *
 * The input is read from a file in memory; the game written out goes to a
 * folder of this process's own under TMPDIR, removed at exit and on a
 * failed check.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "game_rules.h"
#include "game_snapshot.h"
#include "save_file.h"
#include "saved_game.h"

namespace {

constexpr size_t ERROR_SIZE = 512;

/* The folder the written games go to, and the file in it. */
char out_dir[256];
char out_path[300];

void remove_out_dir(void)
{
  unlink(out_path);
  rmdir(out_dir);
}

/* A sanitizer's report ends the process without this, leaving the folder. */
[[noreturn]] void fail(const char *what)
{
  fprintf(stderr, "saved_game_fuzz: %s\n", what);
  remove_out_dir();
  abort();
}

void make_out_dir(void)
{
  const char *tmp = getenv("TMPDIR");
  snprintf(out_dir, sizeof out_dir, "%s/saved_game_fuzz.XXXXXX", tmp && *tmp ? tmp : "/tmp");
  if (!mkdtemp(out_dir))
    fail("could not make a folder for the written games");
  snprintf(out_path, sizeof out_path, "%s/game", out_dir);
  atexit(remove_out_dir);
}

/* The input in a file in memory, by a name the reader can open. */
const char *input_file(const uint8_t *data, size_t size)
{
  static const int fd = memfd_create("game", 0);
  static char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
    fail("could not put the input in a file");
  return path;
}

bool is_empty(const saved_game_t &s)
{
  const recording_t &r = s.game;
  return r.version == 0 && r.seed == 0 && r.monsters == 0 && !r.load && !r.has_digest &&
         r.digest == 0 && !r.finished && r.keys == nullptr && r.key_count == 0 &&
         s.level == nullptr && s.level_size == 0 && s.key_room == 0 && !s.reveal &&
         s.state == nullptr && s.state_size == 0;
}

void check_refusal(const saved_game_t &s, const char *path, const char *error)
{
  if (!is_empty(s))
    fail("a refused saved game left something in the record");
  if (strchr(error, '\n') != nullptr || strstr(error, path) == nullptr)
    fail("a refusal is not one line naming the file");
}

void check_game(const saved_game_t &s)
{
  const recording_t &r = s.game;
  if (r.finished)
    fail("accepted a game played to its end");
  if (r.monsters > MAX_MONSTERS || r.key_count > RECORDING_KEYS_MAX)
    fail("accepted a count past its limit");
  if (s.key_room != r.key_count)
    fail("the keys' room is not the keys read");
  for (uint32_t i = 0; i < r.key_count; i++)
    if (r.keys[i] < 0 || r.keys[i] > RECORDED_KEY_MAX)
      fail("accepted a key out of range");
  if (r.load != (s.level != nullptr))
    fail("a level where the recording names none, or none where it names one");
  if (!r.load)
    return;
  dungeon_t level = {};
  if (!r.has_digest || saved_game_level(&s, &level) != nullptr)
    fail("accepted a level that does not parse, or a recording without its digest");
  const bool same = dungeon_digest(&level) == r.digest;
  free_dungeon(&level);
  if (!same)
    fail("accepted a level of another digest than its recording's");
}

/* The state written again is its text; the game taken up from it plays
 * on: a rest and a step each way, all the rules' paths from a state. */
void check_state(const saved_game_t &s)
{
  if (!s.state)
    return;
  game_snapshot_t st;
  uint32_t line = 0;
  if (saved_game_state(&s, &st, &line) != nullptr)
    fail("the state the reader accepted does not read again");
  char *again = nullptr;
  size_t again_size = 0;
  FILE *f = open_memstream(&again, &again_size);
  if (!f || !game_snapshot_write(f, &st.game, &st.memory, &st.log, st.message, st.unknown_key) || fclose(f))
    fail("could not write the state out");
  const bool same = again_size == s.state_size && memcmp(again, s.state, again_size) == 0;
  free(again);
  if (!same)
    fail("a state written out again is another text");
  game_t g;
  map_memory_t memory;
  message_log_t log;
  bool unknown_key = false;
  char message[MESSAGE_SIZE];
  if (!game_snapshot_take(&st, &g, &memory, &log, message, &unknown_key))
    fail("out of memory for the player's memory");
  for (command_t c : {COMMAND_REST, COMMAND_EAST, COMMAND_SOUTHWEST, COMMAND_NORTH})
    game_command(&g, c);
  map_memory_free(&memory);
  game_end(&g);
}

bool same_game(const saved_game_t &a, const saved_game_t &b)
{
  const recording_t &x = a.game;
  const recording_t &y = b.game;
  return x.seed == y.seed && x.monsters == y.monsters && x.load == y.load &&
         x.has_digest == y.has_digest && (!x.has_digest || x.digest == y.digest) &&
         x.key_count == y.key_count &&
         (x.key_count == 0 || memcmp(x.keys, y.keys, x.key_count * sizeof *x.keys) == 0) &&
         a.reveal == b.reveal && a.level_size == b.level_size &&
         (a.level_size == 0 || memcmp(a.level, b.level, a.level_size) == 0) &&
         a.state_size == b.state_size &&
         (a.state_size == 0 || memcmp(a.state, b.state, a.state_size) == 0);
}

void check_round_trip(const saved_game_t &s)
{
  char error[ERROR_SIZE];
  if (!saved_game_write(out_path, &s, error, sizeof error))
    fail("could not write the game out");
  saved_game_t again;
  if (saved_game_read(out_path, &again, error, sizeof error) != SAVED_GAME_READ)
    fail("the reader refused what the writer wrote");
  const bool same = same_game(s, again);
  saved_game_free(&again);
  if (!same)
    fail("a saved game written out reads back as another game");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  make_out_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const char *path = input_file(data, size);
  saved_game_t s;
  char error[ERROR_SIZE];
  switch (saved_game_read(path, &s, error, sizeof error)) {
  case SAVED_GAME_NONE:
    fail("a file that is there was taken for no saved game");
  case SAVED_GAME_NOT_A_FILE:
    fail("a regular file was taken for something in the saved game's place");
  case SAVED_GAME_REFUSED:
    check_refusal(s, path, error);
    return 0;
  case SAVED_GAME_READ:
    break;
  }
  check_game(s);
  check_state(s);
  check_round_trip(s);
  saved_game_free(&s);
  return 0;
}
