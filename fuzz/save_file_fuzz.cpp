/*
 * libFuzzer target for the save-file parser. Whatever the bytes, the parser
 * either refuses them and leaves the record exactly as it was, or accepts
 * them with every cell on the grid; an accepted level written out again
 * gives back the input's bytes after the header, and parses to the same
 * level.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "save_file.h"

namespace {

constexpr size_t HEADER_BYTES = 20;
constexpr uint8_t UNTOUCHED = 0x5a;

[[noreturn]] void fail(const char *what)
{
  fprintf(stderr, "save_file_fuzz: %s\n", what);
  abort();
}

bool on_grid(unsigned x, unsigned y)
{
  return x < MAP_WIDTH && y < MAP_HEIGHT;
}

void check_on_grid(const dungeon_t &d)
{
  if (!on_grid(d.player_pos.x, d.player_pos.y))
    fail("accepted a player off the grid");
  for (unsigned i = 0; i < d.room_count; i++) {
    const room_t &r = d.room_list[i];
    if (!on_grid(r.x, r.y) || r.x + r.w > MAP_WIDTH || r.y + r.h > MAP_HEIGHT)
      fail("accepted a room off the grid");
  }
  for (unsigned i = 0; i < d.upstair_count; i++)
    if (!on_grid(d.upstair_list[i].x, d.upstair_list[i].y))
      fail("accepted an up staircase off the grid");
  for (unsigned i = 0; i < d.downstair_count; i++)
    if (!on_grid(d.downstair_list[i].x, d.downstair_list[i].y))
      fail("accepted a down staircase off the grid");
}

/* write_dungeon's bytes for d; the caller frees *out. */
size_t write_out(const dungeon_t &d, char **out)
{
  size_t len = 0;
  FILE *f = open_memstream(out, &len);
  if (f == nullptr || !write_dungeon(f, &d))
    fail("could not write the level to memory");
  fclose(f);
  return len;
}

bool same_level(const dungeon_t &a, const dungeon_t &b)
{
  return memcmp(a.hardness, b.hardness, sizeof a.hardness) == 0 &&
         a.player_pos.x == b.player_pos.x && a.player_pos.y == b.player_pos.y &&
         a.room_count == b.room_count && a.upstair_count == b.upstair_count &&
         a.downstair_count == b.downstair_count &&
         memcmp(a.room_list, b.room_list, a.room_count * sizeof(room_t)) == 0 &&
         memcmp(a.upstair_list, b.upstair_list, a.upstair_count * sizeof(position_t)) == 0 &&
         memcmp(a.downstair_list, b.downstair_list, a.downstair_count * sizeof(position_t)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static dungeon_t d;
  static dungeon_t untouched;
  memset(&untouched, UNTOUCHED, sizeof untouched);
  memcpy(&d, &untouched, sizeof d);

  if (parse_dungeon(data, size, &d) != nullptr) {
    if (memcmp(&d, &untouched, sizeof d) != 0)
      fail("a refused file changed the record");
    return 0;
  }
  check_on_grid(d);

  char *written = nullptr;
  const size_t len = write_out(d, &written);
  if (len > size || memcmp(written + HEADER_BYTES, data + HEADER_BYTES, len - HEADER_BYTES) != 0)
    fail("the level written out differs from the bytes read");
  static dungeon_t again;
  if (parse_dungeon(reinterpret_cast<const uint8_t *>(written), len, &again) != nullptr)
    fail("a written level was refused");
  if (!same_level(d, again))
    fail("a written level parsed to another level");
  free(written);
  free_dungeon(&again);
  free_dungeon(&d);
  return 0;
}
