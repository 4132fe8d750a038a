/*
 * Dijkstra over the 80 x 21 grid with the Fibonacci heap as its queue.
 *
 * Every passable cell is queued up front at INT_MAX (the source at 0), and
 * a lowered cost is written into the cell's record in place before the heap
 * is told, so a run allocates nothing but one heap node per queued cell. The
 * records live in one static table, reused by every run: one run at a time.
 */
#include "distance_map.h"

#include <array>
#include <cassert>
#include <cstdio>

#include "heap_inline.h"

/* Leaving a cell of hardness h costs 1 + h / COST_BAND: 1, 2 or 3 for rock
 * and floor, 4 for the border. */
static constexpr int32_t COST_BAND = 85;

/* The eight neighbours, row by row from the one above-left. */
static constexpr std::array<int8_t, 8> STEP_Y = {-1, -1, -1, 0, 0, 1, 1, 1};
static constexpr std::array<int8_t, 8> STEP_X = {-1, 0, 1, -1, 1, -1, 0, 1};

/* Static so that a run allocates nothing for it; pos is set on the first
 * run, cost and hn by every run for the cells it queues. Between runs every
 * hn is null. */
static dijkstra_path_t path[MAP_HEIGHT][MAP_WIDTH];
static bool initialized = false;

int32_t dijkstra_path_cmp(const void *key, const void *with)
{
  return static_cast<const dijkstra_path_t *>(key)->cost -
         static_cast<const dijkstra_path_t *>(with)->cost;
}

/* dijkstra_path_cmp, the heap's compare, handed to the heap's inline steps
 * so that every comparison of a run compiles in place. */
static constexpr auto path_order = [](const void *key, const void *with) {
  return dijkstra_path_cmp(key, with);
};

/* Offers cost alt to every neighbour of (y, x) still in the heap. Cells on
 * the border ring are only ever here when they sit below the limit; then
 * the steps that leave the grid are skipped. */
template <bool ON_BORDER>
static inline void relax_neighbours(heap_t *h, int y, int x, int32_t alt)
{
#pragma GCC unroll 8
  for (size_t i = 0; i < STEP_Y.size(); i++) {
    const int ny = y + STEP_Y[i];
    const int nx = x + STEP_X[i];
    if (ON_BORDER && !is_on_grid(ny, nx)) {
      continue;
    }
    dijkstra_path_t *q = &path[ny][nx];
    /* Both tests in one branch: the record is at hand either way, and the
     * outcome follows the level, which defeats prediction. */
    if ((q->hn != nullptr) & (alt < q->cost)) {
      q->cost = alt;
      heap_decrease_key_no_replace_by(h, q->hn, path_order);
    }
  }
}

void dijkstra_from_pos(dungeon_t *d, uint32_t dist[MAP_HEIGHT][MAP_WIDTH], int hardness_limit,
                       int x, int y)
{
  if (!initialized) {
    for (int py = 0; py < MAP_HEIGHT; py++) {
      for (int px = 0; px < MAP_WIDTH; px++) {
        path[py][px].pos[0] = static_cast<uint8_t>(py);
        path[py][px].pos[1] = static_cast<uint8_t>(px);
      }
    }
    initialized = true;
  }

  /* Each cost is set before its cell is queued, and an insertion compares
   * only the new cell with cells queued before it, so one pass does what
   * resetting every cost first and then queueing would. A cell left out
   * keeps its record as the last run left it: every run takes out all it
   * queued, so hn is already null, and a cell whose hn is null is never
   * lowered, whatever its cost. Leaving those records alone keeps the cache
   * for the cells that take part. */
  heap_t h;
  heap_init(&h, dijkstra_path_cmp, nullptr);
  for (int py = 0; py < MAP_HEIGHT; py++) {
    for (int px = 0; px < MAP_WIDTH; px++) {
      dist[py][px] = INT_MAX;
      dijkstra_path_t *c = &path[py][px];
      if (d->hardness[py][px] < hardness_limit) {
        c->cost = py == y && px == x ? 0 : INT_MAX;
        c->hn = heap_insert_by(&h, c, path_order);
      } else {
        assert(!c->hn);
      }
    }
  }

  dijkstra_path_t *p;
  while ((p = static_cast<dijkstra_path_t *>(heap_remove_min_by(&h, path_order)))) {
    p->hn = nullptr;
    const int py = p->pos[0];
    const int px = p->pos[1];
    dist[py][px] = static_cast<uint32_t>(p->cost);
    if (p->cost == INT_MAX) {
      continue; /* unreachable, and so is everything still queued */
    }
    const int32_t alt = p->cost + 1 + d->hardness[py][px] / COST_BAND;
    if (is_border(py, px)) {
      relax_neighbours<true>(&h, py, px, alt);
    } else {
      relax_neighbours<false>(&h, py, px, alt);
    }
  }
}

void dijkstra_from_player(dungeon_t *d, uint32_t dist[MAP_HEIGHT][MAP_WIDTH], int hardness_limit)
{
  dijkstra_from_pos(d, dist, hardness_limit, d->player_pos.x, d->player_pos.y);
}

/* Blank where the hardness exceeds hardness_limit, which is the opposite
 * sense to a run's limit: the report passes 0 for floor-only maps and 255
 * for tunnelling ones, so the border prints "X" on the latter. */
void draw_dist_map(dungeon_t *d, uint32_t dist[MAP_HEIGHT][MAP_WIDTH], int hardness_limit)
{
  for (int y = 0; y < MAP_HEIGHT; y++) {
    char line[MAP_WIDTH + 1];
    for (int x = 0; x < MAP_WIDTH; x++) {
      char c;
      if (x == d->player_pos.x && y == d->player_pos.y) {
        c = '@';
      } else if (d->hardness[y][x] > hardness_limit) {
        c = ' ';
      } else if (dist[y][x] == INT_MAX) {
        c = 'X';
      } else {
        c = static_cast<char>('0' + dist[y][x] % 10);
      }
      line[x] = c;
    }
    line[MAP_WIDTH] = '\n';
    fwrite(line, 1, sizeof(line), stdout);
  }
}
