/*
 * The player's memory of a level. The record owns its three lists; the
 * characters it points to are the game's. Rooms and staircases never move
 * on a level, so the lists change only when a cell is seen for the first
 * time, and only then are they built again, from the true level, for every
 * cell seen so far. Hardness is the one thing that changes under a seen
 * cell (a tunnelling monster digs rock into corridor), and each look at a
 * cell copies it afresh.
 */
#include "map_memory.h"

#include <cstdlib>
#include <cstring>

/* What a cell never seen is taken for: rock, which draws blank. */
static constexpr uint8_t UNSEEN_ROCK = 254;
static constexpr uint8_t BORDER_HARDNESS = 255;

/* Runs of room cells along a row: at most one every other column. */
static constexpr int MAX_ROOM_RUNS = MAP_HEIGHT * (MAP_WIDTH / 2);
static_assert(MAX_ROOM_RUNS <= UINT16_MAX, "the run count fits room_count");

void map_memory_init(map_memory_t *m)
{
  memset(m, 0, sizeof *m);
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++)
      m->d.hardness[y][x] = is_border(y, x) ? BORDER_HARDNESS : UNSEEN_ROCK;
  }
}

void map_memory_free(map_memory_t *m)
{
  free_dungeon(&m->d);
  m->d.room_list = nullptr;
  m->d.upstair_list = nullptr;
  m->d.downstair_list = nullptr;
  m->d.room_count = m->d.upstair_count = m->d.downstair_count = 0;
}

/* The lists of a memory, built before they replace the old ones. */
struct lists {
  room_t *rooms;
  uint16_t room_count;
  position_t *up;
  uint16_t up_count;
  position_t *down;
  uint16_t down_count;
};

/* A cell is known once seen before or in sight now. */
static bool known(const map_memory_t *m, const dungeon_t *level, int y, int x)
{
  return m->seen[y][x] || level->pc_sight[y][x];
}

/* The room cells known on row y, as runs, into runs (null: count only). */
static uint16_t room_runs(const map_memory_t *m, const dungeon_t *level, int y, room_t *runs)
{
  uint16_t count = 0;
  for (int x = 0; x < MAP_WIDTH;) {
    if (!known(m, level, y, x) || !is_in_room(level, y, x)) {
      x++;
      continue;
    }
    const int start = x;
    while (x < MAP_WIDTH && known(m, level, y, x) && is_in_room(level, y, x))
      x++;
    if (runs)
      runs[count] = {.x = static_cast<uint8_t>(start),
                     .y = static_cast<uint8_t>(y),
                     .w = static_cast<uint8_t>(x - start),
                     .h = 1};
    count++;
  }
  return count;
}

/* The staircases of list on known cells, into out (null: count only). */
static uint16_t known_stairs(const map_memory_t *m, const dungeon_t *level, const position_t *list,
                             uint16_t count, position_t *out)
{
  uint16_t kept = 0;
  for (uint16_t i = 0; i < count; i++) {
    if (!known(m, level, list[i].y, list[i].x))
      continue;
    if (out)
      out[kept] = list[i];
    kept++;
  }
  return kept;
}

/* malloc for count entries; null only when a non-empty list cannot be had. */
template <typename T>
static bool take(T **list, uint16_t count)
{
  *list = nullptr;
  if (count == 0)
    return true;
  *list = static_cast<T *>(malloc(count * sizeof **list));
  return *list != nullptr;
}

static bool build_lists(const map_memory_t *m, const dungeon_t *level, lists *l)
{
  *l = {};
  int runs = 0;
  for (int y = 0; y < MAP_HEIGHT; y++)
    runs += room_runs(m, level, y, nullptr);
  l->room_count = static_cast<uint16_t>(runs);
  l->up_count = known_stairs(m, level, level->upstair_list, level->upstair_count, nullptr);
  l->down_count = known_stairs(m, level, level->downstair_list, level->downstair_count, nullptr);
  if (!take(&l->rooms, l->room_count) || !take(&l->up, l->up_count) ||
      !take(&l->down, l->down_count)) {
    free(l->rooms);
    free(l->up);
    free(l->down);
    return false;
  }
  room_t *next = l->rooms;
  for (int y = 0; y < MAP_HEIGHT; y++)
    next += room_runs(m, level, y, next);
  known_stairs(m, level, level->upstair_list, level->upstair_count, l->up);
  known_stairs(m, level, level->downstair_list, level->downstair_count, l->down);
  return true;
}

static bool sees_new_cells(const map_memory_t *m, const dungeon_t *level)
{
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      if (level->pc_sight[y][x] && !m->seen[y][x])
        return true;
    }
  }
  return false;
}

/* The lists built afresh for every cell known; false, with m as it was,
 * when they could not be had. */
static bool rebuild_lists(map_memory_t *m, const dungeon_t *level)
{
  lists l;
  if (!build_lists(m, level, &l))
    return false;
  map_memory_free(m);
  m->d.room_list = l.rooms;
  m->d.room_count = l.room_count;
  m->d.upstair_list = l.up;
  m->d.upstair_count = l.up_count;
  m->d.downstair_list = l.down;
  m->d.downstair_count = l.down_count;
  return true;
}

/* The characters in sight, the sight and the player's cell from level. */
static void take_in_sight(map_memory_t *m, const dungeon_t *level)
{
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++)
      m->d.characters[y][x] = level->pc_sight[y][x] ? level->characters[y][x] : nullptr;
  }
  memcpy(m->d.pc_sight, level->pc_sight, sizeof m->d.pc_sight);
  m->d.player_pos = level->player_pos;
}

bool map_memory_update(map_memory_t *m, const dungeon_t *level)
{
  if (sees_new_cells(m, level) && !rebuild_lists(m, level))
    return false;
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      if (level->pc_sight[y][x]) {
        m->seen[y][x] = 1;
        m->d.hardness[y][x] = level->hardness[y][x];
      }
    }
  }
  take_in_sight(m, level);
  return true;
}

bool map_memory_restore(map_memory_t *m, const dungeon_t *level)
{
  if (!rebuild_lists(m, level))
    return false;
  take_in_sight(m, level);
  return true;
}
