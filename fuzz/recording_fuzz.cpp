/*
 * libFuzzer target for the recording reader. Whatever the bytes, the
 * reader either refuses them with one line naming the line at fault and
 * leaves the record empty, or accepts them within every limit; an accepted
 * recording written out again reads back as the same game.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game_rules.h"
#include "recording.h"

namespace {

[[noreturn]] void fail(const char *what)
{
  fprintf(stderr, "recording_fuzz: %s\n", what);
  abort();
}

void check_refusal(const recording_t &r, const char *error)
{
  static constexpr char PREFIX[] = "recording input is damaged at line ";
  static constexpr char RULES[] = "recording input is played under rules ";
  if (r.keys != nullptr || r.key_count != 0 || r.load || r.finished)
    fail("a refused recording left something in the record");
  if ((strncmp(error, PREFIX, sizeof PREFIX - 1) != 0 &&
       strncmp(error, RULES, sizeof RULES - 1) != 0) ||
      strchr(error, '\n') != nullptr)
    fail("a refusal is not one line naming the line at fault or the rules unknown");
}

void check_limits(const recording_t &r)
{
  if (r.version < 1 || r.version > RECORDING_VERSION)
    fail("accepted an unknown version");
  if (!rules_version_find(r.rules) || (r.version < 3 && r.rules != RULES_FIRST))
    fail("accepted unknown rules");
  if (r.monsters > MAX_MONSTERS || r.key_count > RECORDING_KEYS_MAX)
    fail("accepted a count past its limit");
  if (r.has_digest && (!r.load || r.version < 2))
    fail("a digest where there can be none");
  for (uint32_t i = 0; i < r.key_count; i++)
    if (r.keys[i] < 0 || r.keys[i] > RECORDED_KEY_MAX)
      fail("accepted a key out of range");
}

/* r written by the writer into a file in memory and read back. */
void check_round_trip(const recording_t &r)
{
  static const int fd = memfd_create("recording", 0);
  static char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  recording_writer_t w;
  if (fd < 0 || !recording_create(&w, path, r.rules, r.seed, r.monsters, r.load, r.digest, true))
    fail("could not write the recording");
  for (uint32_t i = 0; i < r.key_count; i++)
    if (!recording_add_key(&w, r.keys[i]))
      fail("could not write a key");
  if (!r.finished)
    recording_close(&w);
  else if (!recording_finish(&w))
    fail("could not finish the recording");

  recording_t again;
  char error[256];
  if (!recording_read(path, &again, error, sizeof error))
    fail("the reader refused what the writer wrote");
  const bool same =
      again.rules == r.rules && again.seed == r.seed && again.monsters == r.monsters &&
      again.load == r.load &&
      again.finished == r.finished && again.key_count == r.key_count &&
      (r.key_count == 0 || memcmp(again.keys, r.keys, r.key_count * sizeof *r.keys) == 0) &&
      (!r.has_digest || again.digest == r.digest);
  recording_free(&again);
  if (!same)
    fail("a recording written out reads back as another game");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  /* fmemopen wants at least one byte; the empty input reads from /dev/null. */
  FILE *f = size > 0 ? fmemopen(const_cast<uint8_t *>(data), size, "r") : fopen("/dev/null", "r");
  if (f == nullptr)
    fail("could not open the input");
  recording_t r;
  char error[256];
  const bool read = recording_read_stream(f, "input", 0, &r, error, sizeof error);
  fclose(f);
  if (!read) {
    check_refusal(r, error);
    return 0;
  }
  check_limits(r);
  check_round_trip(r);
  recording_free(&r);
  return 0;
}
