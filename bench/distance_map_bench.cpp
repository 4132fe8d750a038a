/*
 * dijkstra_from_pos on generated levels, from the player's cell, at limits
 * 1 (floor only) and 255 (tunnelling), beside
 *
 *   boost_fibonacci  the same algorithm on Boost.Heap's fibonacci_heap:
 *                    every passable cell queued up front, costs lowered in
 *                    place and the queue told through the cell's handle;
 *   bucket_queue     Dial's bucket queue: steps cost 1 to 3, so four
 *                    buckets of cells, indexed by cost mod 4, always hold
 *                    everything pending. The practical floor.
 *   libtcod          libtcod's distance map (TCOD_dijkstra_compute), its
 *                    diagonal steps costing 1 like the straight ones: on
 *                    the floor map its own walkable cells, on the
 *                    tunnelling map a step's cost asked of a callback.
 *                    Timed is the computation alone; its distances are
 *                    read out to be checked, before the timing.
 *
 * Before timing, every queue's grid is checked against the product's on
 * every level. The product's run also reports its allocations per queued
 * cell, counted through the link-time seam.
 */
#include "heap_bench.h"

#include <benchmark/benchmark.h>
#include <boost/heap/fibonacci_heap.hpp>
#include <libtcod.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_levels.h"
#include "distance_map.h"

namespace {

typedef uint32_t grid_t[MAP_HEIGHT][MAP_WIDTH];

constexpr std::array<int8_t, 8> STEP_Y = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr std::array<int8_t, 8> STEP_X = {-1, 0, 1, -1, 1, -1, 0, 1};

bool on_grid(int y, int x)
{
  return y >= 0 && y < MAP_HEIGHT && x >= 0 && x < MAP_WIDTH;
}

int32_t step_cost(uint8_t hardness)
{
  return 1 + hardness / 85;
}

const std::vector<dungeon_t> &levels()
{
  return bench_levels();
}

/* --- the same algorithm on Boost's Fibonacci heap --- */

struct BoostCell {
  int32_t cost;
  uint8_t y, x;
  bool queued;
};

struct BoostCellAfter {
  bool operator()(const BoostCell *a, const BoostCell *b) const { return a->cost > b->cost; }
};

using boost_queue = boost::heap::fibonacci_heap<BoostCell *, boost::heap::compare<BoostCellAfter>>;

BoostCell boost_cells[MAP_HEIGHT][MAP_WIDTH];
boost_queue::handle_type boost_handles[MAP_HEIGHT][MAP_WIDTH];

void boost_dijkstra(const dungeon_t &d, grid_t dist, int limit, int sx, int sy)
{
  boost_queue q;
  for (int y = 0; y < MAP_HEIGHT; y++)
    for (int x = 0; x < MAP_WIDTH; x++) {
      BoostCell &c = boost_cells[y][x];
      c = {y == sy && x == sx ? 0 : INT_MAX, static_cast<uint8_t>(y), static_cast<uint8_t>(x),
           false};
      dist[y][x] = INT_MAX;
      if (d.hardness[y][x] < limit) {
        boost_handles[y][x] = q.push(&c);
        c.queued = true;
      }
    }
  while (!q.empty()) {
    BoostCell *p = q.top();
    q.pop();
    p->queued = false;
    dist[p->y][p->x] = static_cast<uint32_t>(p->cost);
    if (p->cost == INT_MAX)
      continue;
    const int32_t alt = p->cost + step_cost(d.hardness[p->y][p->x]);
    for (size_t i = 0; i < STEP_Y.size(); i++) {
      const int ny = p->y + STEP_Y[i];
      const int nx = p->x + STEP_X[i];
      if (!on_grid(ny, nx))
        continue;
      BoostCell &n = boost_cells[ny][nx];
      if (n.queued && alt < n.cost) {
        n.cost = alt;
        q.increase(boost_handles[ny][nx]); /* lower cost, higher priority */
      }
    }
  }
}

/* --- Dial's bucket queue --- */

/* A cell is queued once per lowered cost, at most eight times. */
constexpr size_t BUCKETS = 4;
constexpr size_t BUCKET_CAPACITY = 8 * MAP_WIDTH * MAP_HEIGHT;

struct Buckets {
  std::array<std::array<uint16_t, BUCKET_CAPACITY>, BUCKETS> cells;
  std::array<size_t, BUCKETS> size;
};

Buckets buckets;
int32_t bucket_cost[MAP_HEIGHT * MAP_WIDTH];

void bucket_dijkstra(const dungeon_t &d, grid_t dist, int limit, int sx, int sy)
{
  for (int i = 0; i < MAP_HEIGHT * MAP_WIDTH; i++)
    bucket_cost[i] = INT_MAX;
  for (int y = 0; y < MAP_HEIGHT; y++)
    for (int x = 0; x < MAP_WIDTH; x++)
      dist[y][x] = INT_MAX;
  buckets.size = {};
  if (d.hardness[sy][sx] >= limit)
    return;
  bucket_cost[sy * MAP_WIDTH + sx] = 0;
  buckets.cells[0][buckets.size[0]++] = static_cast<uint16_t>(sy * MAP_WIDTH + sx);
  size_t pending = 1;
  for (int32_t cost = 0; pending > 0; cost++) {
    const size_t b = static_cast<size_t>(cost) % BUCKETS;
    while (buckets.size[b] > 0) {
      const int cell = buckets.cells[b][--buckets.size[b]];
      pending--;
      const int y = cell / MAP_WIDTH;
      const int x = cell % MAP_WIDTH;
      if (bucket_cost[cell] != cost)
        continue; /* lowered again since: a stale copy */
      dist[y][x] = static_cast<uint32_t>(cost);
      const int32_t alt = cost + step_cost(d.hardness[y][x]);
      for (size_t i = 0; i < STEP_Y.size(); i++) {
        const int ny = y + STEP_Y[i];
        const int nx = x + STEP_X[i];
        if (!on_grid(ny, nx) || d.hardness[ny][nx] >= limit)
          continue;
        const int n = ny * MAP_WIDTH + nx;
        if (alt < bucket_cost[n]) {
          bucket_cost[n] = alt;
          const size_t nb = static_cast<size_t>(alt) % BUCKETS;
          buckets.cells[nb][buckets.size[nb]++] = static_cast<uint16_t>(n);
          pending++;
        }
      }
    }
  }
}

/* --- libtcod's distance map --- */

/* A step's cost for libtcod on the tunnelling map: leaving the cell, as
 * ours; 0, which it takes for a wall, into the border. */
float tunnelling_step(int from_x, int from_y, int to_x, int to_y, void *level)
{
  const dungeon_t &d = *static_cast<const dungeon_t *>(level);
  if (d.hardness[to_y][to_x] >= 255)
    return 0.0f;
  return static_cast<float>(step_cost(d.hardness[from_y][from_x]));
}

/* libtcod's map and its distance map of each level and limit, made once. */
struct TcodLevel {
  TCOD_Map *map = nullptr;
  TCOD_Dijkstra *dijkstra[2] = {nullptr, nullptr}; /* limit 1, limit 255 */
};

TcodLevel &tcod_level(const dungeon_t &d)
{
  static std::vector<TcodLevel> all(levels().size());
  TcodLevel &t = all[static_cast<size_t>(&d - levels().data())];
  if (!t.map) {
    t.map = TCOD_map_new(MAP_WIDTH, MAP_HEIGHT);
    for (int y = 0; y < MAP_HEIGHT; y++)
      for (int x = 0; x < MAP_WIDTH; x++)
        TCOD_map_set_properties(t.map, x, y, d.hardness[y][x] == 0, d.hardness[y][x] == 0);
    t.dijkstra[0] = TCOD_dijkstra_new(t.map, 1.0f);
    t.dijkstra[1] = TCOD_dijkstra_new_using_function(MAP_WIDTH, MAP_HEIGHT, tunnelling_step,
                                                     const_cast<dungeon_t *>(&d), 1.0f);
  }
  return t;
}

TCOD_Dijkstra *tcod_dijkstra(const dungeon_t &d, int limit)
{
  return tcod_level(d).dijkstra[limit == 1 ? 0 : 1];
}

void tcod_compute(const dungeon_t &d, grid_t, int limit, int sx, int sy)
{
  TCOD_dijkstra_compute(tcod_dijkstra(d, limit), sx, sy);
}

/* The run and its distances, INT_MAX where it has none: for the check. */
void tcod_read(const dungeon_t &d, grid_t dist, int limit, int sx, int sy)
{
  TCOD_Dijkstra *dijkstra = tcod_dijkstra(d, limit);
  TCOD_dijkstra_compute(dijkstra, sx, sy);
  for (int y = 0; y < MAP_HEIGHT; y++)
    for (int x = 0; x < MAP_WIDTH; x++) {
      const float cost = TCOD_dijkstra_get_distance(dijkstra, x, y);
      dist[y][x] = cost < 0 ? INT_MAX : static_cast<uint32_t>(cost);
    }
}

/* --- running them --- */

typedef void (*dijkstra_fn)(const dungeon_t &, grid_t, int, int, int);

void ours(const dungeon_t &d, grid_t dist, int limit, int sx, int sy)
{
  dijkstra_from_pos(const_cast<dungeon_t *>(&d), dist, limit, sx, sy);
}

/* Every queue must give the product's grid on every level; a benchmark of
 * a wrong answer is worthless. libtcod's run is checked as it is read. */
bool same_as_ours(dijkstra_fn fn, int limit)
{
  if (fn == tcod_compute)
    fn = tcod_read;
  for (const dungeon_t &d : levels()) {
    grid_t want;
    grid_t got;
    ours(d, want, limit, d.player_pos.x, d.player_pos.y);
    fn(d, got, limit, d.player_pos.x, d.player_pos.y);
    if (memcmp(want, got, sizeof want) != 0)
      return false;
  }
  return true;
}

void run_dijkstra(benchmark::State &state, dijkstra_fn fn, int limit)
{
  if (!same_as_ours(fn, limit)) {
    state.SkipWithError("grid differs from dijkstra_from_pos");
    return;
  }
  const std::vector<dungeon_t> &all = levels();
  grid_t dist;
  size_t i = 0;
  for (auto _ : state) {
    const dungeon_t &d = all[i++ % all.size()];
    fn(d, dist, limit, d.player_pos.x, d.player_pos.y);
    benchmark::DoNotOptimize(dist);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

/* One more run of the product, counted: the allocations and frees of a
 * run over the cells it queued. */
void count_allocations(benchmark::State &state, int limit)
{
  const dungeon_t &d = levels()[0];
  size_t queued = 0;
  for (const auto &row : d.hardness)
    for (uint8_t h : row)
      queued += h < limit;
  grid_t dist;
  heap_bench::reset_alloc_counts();
  ours(d, dist, limit, d.player_pos.x, d.player_pos.y);
  const heap_bench::alloc_counts counts = heap_bench::read_alloc_counts();
  state.counters["allocs_per_queued_cell"] =
      static_cast<double>(counts.allocations) / static_cast<double>(queued);
  state.counters["frees_per_queued_cell"] =
      static_cast<double>(counts.frees) / static_cast<double>(queued);
}

void register_dijkstra_benchmarks()
{
  struct Entry {
    const char *queue;
    dijkstra_fn fn;
  };
  const Entry entries[] = {
      {heap_bench::OURS, ours},
      {"boost_fibonacci", boost_dijkstra},
      {"bucket_queue", bucket_dijkstra},
      {"libtcod", tcod_compute},
  };
  for (int limit : {1, 255})
    for (const Entry &e : entries) {
      const std::string name =
          std::string("dijkstra_from_pos/") + e.queue + "/limit_" + std::to_string(limit);
      const dijkstra_fn fn = e.fn;
      const bool is_ours = fn == ours;
      benchmark::RegisterBenchmark(name.c_str(), [fn, limit, is_ours](benchmark::State &s) {
        run_dijkstra(s, fn, limit);
        if (is_ours)
          count_allocations(s, limit);
      })->Unit(benchmark::kMicrosecond);
    }
}

const bool registered = (register_dijkstra_benchmarks(), true);

} // namespace
