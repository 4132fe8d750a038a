/*
 * The random level generator: rock of random hardness inside the border,
 * 6 to 12 rooms that never touch, corridors joining them along a minimum
 * spanning tree rooted at room 0, staircases and the player's cell.
 *
 * The order of the draws is part of the contract: the same seed of rand()
 * gives the same level, cell for cell, so every step below draws in exactly
 * the order it is written and never draws anything cosmetic. The generator
 * owns no state between calls; its scratch grids live on the stack.
 */
#include "generator.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

/* Rock hardness drawn for each interior cell; 0 is floor, 255 the border. */
static constexpr int32_t ROCK_MIN = 1;
static constexpr int32_t ROCK_MAX = 254;
static constexpr uint8_t BORDER_HARDNESS = 255;

/* Room sizes drawn for each placement attempt. */
static constexpr int32_t ROOM_MIN_W = 4;
static constexpr int32_t ROOM_MAX_W = 10;
static constexpr int32_t ROOM_MIN_H = 3;
static constexpr int32_t ROOM_MAX_H = 8;

/* Start of the nearest-pair search: above any squared corner distance on
 * the grid (79^2 + 20^2 = 6641). */
static constexpr int32_t FAR_APART = 10000;
static_assert((MAP_WIDTH - 1) * (MAP_WIDTH - 1) + (MAP_HEIGHT - 1) * (MAP_HEIGHT - 1) < FAR_APART,
              "FAR_APART exceeds every squared corner distance");

static constexpr int32_t MIN_STAIRS = 1;
static constexpr int32_t MAX_STAIRS = 2;

typedef bool eligible_grid_t[MAP_HEIGHT][MAP_WIDTH];

/* The lists are a few dozen bytes; without them there is no level to make,
 * so running out of memory here ends the program. */
static void *alloc_or_exit(size_t count, size_t size)
{
  void *p = calloc(count == 0 ? 1 : count, size);
  if (p == nullptr) {
    fprintf(stderr, "Error: Out of memory while generating a level\n");
    exit(-1);
  }
  return p;
}

void init_dungeon_hardness(dungeon_t *d)
{
  for (int32_t y = 0; y < MAP_HEIGHT; y++)
    for (int32_t x = 0; x < MAP_WIDTH; x++)
      d->hardness[y][x] =
          is_border(y, x) ? BORDER_HARDNESS : static_cast<uint8_t>(randrange(ROCK_MIN, ROCK_MAX));
}

/* The rectangle lies on the grid; true when every cell of it may be a room. */
static bool room_fits(const eligible_grid_t eligible, const room_t &r)
{
  for (int32_t y = r.y; y < r.y + r.h; y++)
    for (int32_t x = r.x; x < r.x + r.w; x++)
      if (!eligible[y][x])
        return false;
  return true;
}

/* Stores room k, keeps later rooms one cell clear of it and opens its floor. */
static void place_room(dungeon_t *d, eligible_grid_t eligible, int32_t k, const room_t &r)
{
  d->room_list[k] = r;
  for (int32_t y = r.y - 1; y <= r.y + r.h; y++)
    for (int32_t x = r.x - 1; x <= r.x + r.w; x++)
      eligible[y][x] = false;
  for (int32_t y = r.y; y < r.y + r.h; y++)
    for (int32_t x = r.x; x < r.x + r.w; x++)
      d->hardness[y][x] = 0;
}

/* Draws width, height, column and row until the room fits, at most
 * ROOM_ATTEMPT_LIMIT times; false when the limit was reached. */
static bool draw_room(const eligible_grid_t eligible, room_t *out)
{
  for (int32_t attempt = 0; attempt < ROOM_ATTEMPT_LIMIT; attempt++) {
    room_t r;
    r.w = static_cast<uint8_t>(randrange(ROOM_MIN_W, ROOM_MAX_W));
    r.h = static_cast<uint8_t>(randrange(ROOM_MIN_H, ROOM_MAX_H));
    r.x = static_cast<uint8_t>(randrange(1, MAP_WIDTH - r.w));
    r.y = static_cast<uint8_t>(randrange(1, MAP_HEIGHT - r.h));
    if (room_fits(eligible, r)) {
      *out = r;
      return true;
    }
  }
  return false;
}

/*
 * The first smallest room that fits, scanning rows then columns. Fewer than
 * MIN_ROOMS rooms always leave one: the interior holds 19 x 6 disjoint
 * blocks of the smallest size, and a room with its one-cell margin (at most
 * 12 x 10 cells) meets at most 4 x 5 of them, so five rooms block at most
 * 100 of the 114.
 */
static bool scan_for_room(const eligible_grid_t eligible, room_t *out)
{
  room_t r = {.x = 0, .y = 0, .w = ROOM_MIN_W, .h = ROOM_MIN_H};
  for (int32_t y = 1; y + ROOM_MIN_H < MAP_HEIGHT; y++)
    for (int32_t x = 1; x + ROOM_MIN_W < MAP_WIDTH; x++) {
      r.x = static_cast<uint8_t>(x);
      r.y = static_cast<uint8_t>(y);
      if (room_fits(eligible, r)) {
        *out = r;
        return true;
      }
    }
  return false;
}

void generate_rooms(dungeon_t *d)
{
  eligible_grid_t eligible;
  for (int32_t y = 0; y < MAP_HEIGHT; y++)
    for (int32_t x = 0; x < MAP_WIDTH; x++)
      eligible[y][x] = !is_border(y, x);

  const int32_t n = randrange(MIN_ROOMS, MAX_ROOMS);
  d->room_list = static_cast<room_t *>(alloc_or_exit(static_cast<size_t>(n), sizeof(room_t)));

  int32_t placed = 0;
  for (; placed < n; placed++) {
    room_t r;
    if (draw_room(eligible, &r)) {
      place_room(d, eligible, placed, r);
      continue;
    }
    /* The limit was reached: a level with enough rooms keeps the ones it
     * has; one short of the minimum takes the first place that fits. */
    if (placed >= MIN_ROOMS || !scan_for_room(eligible, &r))
      break;
    place_room(d, eligible, placed, r);
  }
  assert(placed >= MIN_ROOMS);
  d->room_count = static_cast<uint16_t>(placed);
  if (placed < n) {
    /* Shrinking cannot really fail; if it does, the longer list serves. */
    void *shorter = realloc(d->room_list, static_cast<size_t>(placed) * sizeof(room_t));
    if (shorter != nullptr)
      d->room_list = static_cast<room_t *>(shorter);
  }
}

/* One leg's length along an axis whose remaining difference is diff: never
 * more than |diff|, so a leg stops at the target's row or column. */
static int32_t draw_leg_length(int32_t diff)
{
  return randrange(0, abs(diff) / 2 + 1);
}

void connect_rooms(dungeon_t *d, int32_t room1, int32_t room2)
{
  const room_t &from = d->room_list[room1];
  const room_t &to = d->room_list[room2];
  int32_t x = randrange(from.x, from.x + from.w - 1);
  int32_t y = randrange(from.y, from.y + from.h - 1);
  const int32_t target_x = randrange(to.x, to.x + to.w - 1);
  const int32_t target_y = randrange(to.y, to.y + to.h - 1);

  do {
    const int32_t dx = target_x - x;
    const int32_t dy = target_y - y;
    const bool vertical = randchance(0.5) == 1;
    const int32_t length = draw_leg_length(vertical ? dy : dx);
    const int32_t step_x = vertical ? 0 : sign(dx);
    const int32_t step_y = vertical ? sign(dy) : 0;
    /* A leg along an axis already matched has no direction: it carves
     * nothing, whatever length was drawn. */
    const int32_t steps = step_x == 0 && step_y == 0 ? 0 : length;
    for (int32_t i = 0; i < steps; i++) {
      x += step_x;
      y += step_y;
      d->hardness[y][x] = 0;
    }
  } while (x != target_x || y != target_y);
}

static int32_t corner_distance(const room_t &a, const room_t &b)
{
  const int32_t dx = b.x - a.x;
  const int32_t dy = b.y - a.y;
  return dx * dx + dy * dy;
}

void generate_corridors(dungeon_t *d)
{
  const int32_t n = d->room_count;
  bool *connected = static_cast<bool *>(alloc_or_exit(static_cast<size_t>(n), sizeof(bool)));
  connected[0] = true;

  for (int32_t joined = 1; joined < n; joined++) {
    int32_t best = FAR_APART;
    int32_t best_i = 0;
    int32_t best_j = 0;
    /* Strictly nearer only: of equal pairs the lowest i, then j, wins. */
    for (int32_t i = 0; i < n; i++) {
      if (connected[i])
        continue;
      for (int32_t j = 0; j < n; j++) {
        if (!connected[j])
          continue;
        const int32_t dist = corner_distance(d->room_list[i], d->room_list[j]);
        if (dist < best) {
          best = dist;
          best_i = i;
          best_j = j;
        }
      }
    }
    connect_rooms(d, best_i, best_j);
    connected[best_i] = true;
  }
  free(connected);
}

/*
 * Draws count and cells of one kind of staircase. A cell is taken when it
 * is open and holds no staircase yet: the count grows with the list, so the
 * level lists exactly those placed so far. Open cells always exist (rooms),
 * and at most three are taken, so the redraws end.
 */
static void place_stairs(dungeon_t *d, uint16_t *count, position_t **list)
{
  const int32_t n = randrange(MIN_STAIRS, MAX_STAIRS);
  *list = static_cast<position_t *>(alloc_or_exit(static_cast<size_t>(n), sizeof(position_t)));
  for (int32_t k = 0; k < n; k++) {
    int32_t x;
    int32_t y;
    do {
      x = randrange(1, MAP_WIDTH - 2);
      y = randrange(1, MAP_HEIGHT - 2);
    } while (d->hardness[y][x] != 0 || stairs_on(d, y, x) != 0);
    (*list)[k] = {.x = static_cast<uint8_t>(x), .y = static_cast<uint8_t>(y)};
    *count = static_cast<uint16_t>(k + 1);
  }
}

/* Both counts start at 0: the lists of a level generated before are
 * neither read nor freed here. */
void generate_stairs(dungeon_t *d)
{
  d->upstair_count = 0;
  d->downstair_count = 0;
  place_stairs(d, &d->upstair_count, &d->upstair_list);
  place_stairs(d, &d->downstair_count, &d->downstair_list);
}

static void place_player(dungeon_t *d)
{
  const room_t &r = d->room_list[randrange(0, d->room_count - 1)];
  d->player_pos.x = static_cast<uint8_t>(randrange(r.x, r.x + r.w - 1));
  d->player_pos.y = static_cast<uint8_t>(randrange(r.y, r.y + r.h - 1));
}

void gen_random_dungeon(dungeon_t *d)
{
  init_dungeon_hardness(d);
  generate_rooms(d);
  generate_corridors(d);
  generate_stairs(d);
  place_player(d);
}
