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

#include <bit>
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

/* A grid of the cells in sight, [y][x], non-zero where seen. */
typedef const uint8_t (*sight_t)[MAP_WIDTH];

/* A cell is known once seen before or in sight now. */
static bool known(const map_memory_t *m, sight_t sight, int y, int x)
{
  return m->seen[y][x] || sight[y][x];
}

/* The room cells known on row y, as runs, into runs (null: count only). */
static uint16_t room_runs(const map_memory_t *m, const dungeon_t *level, sight_t sight, int y,
                          room_t *runs)
{
  uint16_t count = 0;
  for (int x = 0; x < MAP_WIDTH;) {
    if (!known(m, sight, y, x) || !is_in_room(level, y, x)) {
      x++;
      continue;
    }
    const int start = x;
    while (x < MAP_WIDTH && known(m, sight, y, x) && is_in_room(level, y, x))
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
static uint16_t known_stairs(const map_memory_t *m, sight_t sight, const position_t *list,
                             uint16_t count, position_t *out)
{
  uint16_t kept = 0;
  for (uint16_t i = 0; i < count; i++) {
    if (!known(m, sight, list[i].y, list[i].x))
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

static bool build_lists(const map_memory_t *m, const dungeon_t *level, sight_t sight, lists *l)
{
  *l = {};
  int runs = 0;
  for (int y = 0; y < MAP_HEIGHT; y++)
    runs += room_runs(m, level, sight, y, nullptr);
  l->room_count = static_cast<uint16_t>(runs);
  l->up_count = known_stairs(m, sight, level->upstair_list, level->upstair_count, nullptr);
  l->down_count = known_stairs(m, sight, level->downstair_list, level->downstair_count, nullptr);
  if (!take(&l->rooms, l->room_count) || !take(&l->up, l->up_count) ||
      !take(&l->down, l->down_count)) {
    free(l->rooms);
    free(l->up);
    free(l->down);
    return false;
  }
  room_t *next = l->rooms;
  for (int y = 0; y < MAP_HEIGHT; y++)
    next += room_runs(m, level, sight, y, next);
  known_stairs(m, sight, level->upstair_list, level->upstair_count, l->up);
  known_stairs(m, sight, level->downstair_list, level->downstair_count, l->down);
  return true;
}

/* The lists built afresh for every cell known; false, with m as it was,
 * when they could not be had. */
static bool rebuild_lists(map_memory_t *m, const dungeon_t *level, sight_t sight)
{
  lists l;
  if (!build_lists(m, level, sight, &l))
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

/* The columns first to last, within which a row's cells are in either
 * sight, the last or the new one; a row in neither has first past last.
 * Outside them nothing changes: a cell out of both sights keeps what it
 * remembers, and holds no character, since characters stand only on the
 * cells of the last sight. */
struct spans {
  int first[MAP_HEIGHT];
  int last[MAP_HEIGHT];
};

static uint64_t word_at(const uint8_t *row, int i)
{
  uint64_t w;
  memcpy(&w, row + 8 * i, sizeof w);
  return w;
}

static_assert(MAP_WIDTH % 8 == 0, "a row is whole words");

static void find_spans(const uint8_t (*before)[MAP_WIDTH], sight_t now, spans *s)
{
  constexpr int WORDS = MAP_WIDTH / 8;
  for (int y = 0; y < MAP_HEIGHT; y++) {
    int first = MAP_WIDTH;
    int last = -1;
    for (int i = 0; i < WORDS; i++) {
      const uint64_t w = word_at(before[y], i) | word_at(now[y], i);
      if (!w)
        continue;
      /* Bytes in memory order are the word's from its low end. */
      first = min(first, 8 * i + std::countr_zero(w) / 8);
      last = 8 * i + (63 - std::countl_zero(w)) / 8;
    }
    s->first[y] = first;
    s->last[y] = last;
  }
}

static void whole_rows(spans *s)
{
  for (int y = 0; y < MAP_HEIGHT; y++) {
    s->first[y] = 0;
    s->last[y] = MAP_WIDTH - 1;
  }
}

static bool sees_new_cells(const map_memory_t *m, sight_t sight, const spans &s)
{
  bool found = false;
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = s.first[y]; x <= s.last[y]; x++)
      found |= (sight[y][x] != 0) & (m->seen[y][x] == 0);
  }
  return found;
}

/* Takes in the cells of sight, within the spans: that they are seen and
 * their hardness when remember, the characters standing on them (none when
 * characters is null); then the sight itself and the player's cell. Each
 * step is a pass of its own over a span, without branches, so that it
 * runs many cells at a time. */
static void take_in(map_memory_t *m, const dungeon_t *level, sight_t sight,
                    character_t *const (*characters)[MAP_WIDTH], const spans &s, bool remember)
{
  for (int y = 0; y < MAP_HEIGHT; y++) {
    const int first = s.first[y];
    const int last = s.last[y];
    if (first > last)
      continue;
    const uint8_t *in = sight[y];
    if (remember) {
      uint8_t *seen = m->seen[y];
      uint8_t *hardness = m->d.hardness[y];
      const uint8_t *now = level->hardness[y];
      for (int x = first; x <= last; x++) {
        seen[x] = in[x] ? 1 : seen[x];
        hardness[x] = in[x] ? now[x] : hardness[x];
      }
    }
    character_t **standing = m->d.characters[y];
    if (characters) {
      for (int x = first; x <= last; x++)
        standing[x] = in[x] ? characters[y][x] : nullptr;
    } else {
      memset(standing + first, 0, (last - first + 1) * sizeof *standing);
    }
    memcpy(m->d.pc_sight[y] + first, in + first, last - first + 1);
  }
  m->d.player_pos = level->player_pos;
}

/* map_memory_update and map_memory_glimpse: the cells of sight, with the
 * characters on them when characters is set. */
static bool update(map_memory_t *m, const dungeon_t *level, sight_t sight,
                   character_t *const (*characters)[MAP_WIDTH])
{
  spans s;
  find_spans(m->d.pc_sight, sight, &s);
  if (sees_new_cells(m, sight, s) && !rebuild_lists(m, level, sight))
    return false;
  take_in(m, level, sight, characters, s, true);
  return true;
}

bool map_memory_update(map_memory_t *m, const dungeon_t *level)
{
  return update(m, level, level->pc_sight, level->characters);
}

bool map_memory_glimpse(map_memory_t *m, const dungeon_t *level,
                        const uint8_t sight[MAP_HEIGHT][MAP_WIDTH])
{
  return update(m, level, sight, nullptr);
}

bool map_memory_restore(map_memory_t *m, const dungeon_t *level)
{
  if (!rebuild_lists(m, level, level->pc_sight))
    return false;
  /* Every cell, whatever the record held besides seen and hardness. */
  spans s;
  whole_rows(&s);
  take_in(m, level, level->pc_sight, level->characters, s, false);
  return true;
}
