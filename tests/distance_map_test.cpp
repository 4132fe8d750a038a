/*
 * Distance maps: every run checked against a plain shortest-path
 * computation over generated levels and hand-made grids, the step costs on
 * a few hand-checked cells, the printing rules, and the one node per queued
 * cell.
 */

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calloc_hook.h"
#include "distance_map.h"
#include "generator.h"
#include "test_level.h"

namespace {

typedef uint32_t grid_t[MAP_HEIGHT][MAP_WIDTH];

constexpr uint32_t UNREACHED = INT_MAX;

void generate(OwnedLevel &level, unsigned seed)
{
  srand(seed);
  gen_random_dungeon(&level.d);
}

/*
 * The least path costs by repeated relaxation: every passable cell offers
 * its cost plus the price of leaving it to each passable neighbour on the
 * grid, over and over until nothing changes. Slow and plain on purpose.
 */
std::vector<uint32_t> plain_shortest_paths(const dungeon_t &d, int limit, int sx, int sy)
{
  auto passable = [&](int y, int x) { return d.hardness[y][x] < limit; };
  std::vector<int64_t> cost(MAP_HEIGHT * MAP_WIDTH, INT_MAX);
  if (passable(sy, sx))
    cost[static_cast<size_t>(sy * MAP_WIDTH + sx)] = 0;
  for (bool changed = true; changed;) {
    changed = false;
    for (int y = 0; y < MAP_HEIGHT; y++)
      for (int x = 0; x < MAP_WIDTH; x++) {
        const int64_t here = cost[static_cast<size_t>(y * MAP_WIDTH + x)];
        if (here == INT_MAX || !passable(y, x))
          continue;
        int64_t step = 1;
        if (d.hardness[y][x] >= 85)
          step = d.hardness[y][x] >= 170 ? 3 : 2;
        if (d.hardness[y][x] == 255)
          step = 4;
        for (int ny = y - 1; ny <= y + 1; ny++)
          for (int nx = x - 1; nx <= x + 1; nx++) {
            if (ny < 0 || ny >= MAP_HEIGHT || nx < 0 || nx >= MAP_WIDTH || !passable(ny, nx))
              continue;
            int64_t &there = cost[static_cast<size_t>(ny * MAP_WIDTH + nx)];
            if (here + step < there) {
              there = here + step;
              changed = true;
            }
          }
      }
  }
  return std::vector<uint32_t>(cost.begin(), cost.end());
}

/* Runs the map and compares it cell by cell; reports the first difference. */
void expect_matches_plain(dungeon_t &d, int limit, int sx, int sy)
{
  grid_t dist;
  dijkstra_from_pos(&d, dist, limit, sx, sy);
  const std::vector<uint32_t> want = plain_shortest_paths(d, limit, sx, sy);
  for (int y = 0; y < MAP_HEIGHT; y++)
    for (int x = 0; x < MAP_WIDTH; x++)
      if (dist[y][x] != want[static_cast<size_t>(y * MAP_WIDTH + x)]) {
        ADD_FAILURE() << "limit " << limit << " from (" << sx << ", " << sy << "): cell (" << x
                      << ", " << y << ") is " << dist[y][x] << ", expected "
                      << want[static_cast<size_t>(y * MAP_WIDTH + x)];
        return;
      }
}

std::string draw(dungeon_t &d, grid_t dist, int limit)
{
  testing::internal::CaptureStdout();
  draw_dist_map(&d, dist, limit);
  return testing::internal::GetCapturedStdout();
}

std::vector<std::string> lines_of(const std::string &text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST(DistanceMap, MatchesPlainShortestPathsOnGeneratedLevels)
{
  std::mt19937 pick(7);
  for (unsigned seed = 1; seed <= 30; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    OwnedLevel level;
    generate(level, seed);
    dungeon_t &d = level.d;
    /* The player's cell, then cells anywhere: floor, rock, and the border,
     * which is never passable here. */
    std::vector<std::pair<int, int>> sources = {{d.player_pos.x, d.player_pos.y}};
    for (int i = 0; i < 3; i++)
      sources.push_back(
          {static_cast<int>(pick() % MAP_WIDTH), static_cast<int>(pick() % MAP_HEIGHT)});
    for (const auto &[x, y] : sources)
      for (int limit : {1, 255})
        expect_matches_plain(d, limit, x, y);
  }
}

/* Hardness drawn over every cost band, with floor patches, inside either
 * the 255 ring or a ring of any value (a hand-made save file can hold one):
 * border cells below the limit then take part like any other cell, and no
 * step may leave the grid. */
TEST(DistanceMap, MatchesPlainShortestPathsOnHandMadeGrids)
{
  std::mt19937 rng(11);
  for (int round = 0; round < 60; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool broken_ring = round % 2 == 1;
    dungeon_t d = {};
    for (int y = 0; y < MAP_HEIGHT; y++)
      for (int x = 0; x < MAP_WIDTH; x++) {
        const uint32_t r = rng() % 256;
        if (is_border(y, x) && !broken_ring)
          d.hardness[y][x] = 255;
        else
          d.hardness[y][x] = static_cast<uint8_t>(r < 90 ? 0 : r);
      }
    const int sx = static_cast<int>(rng() % MAP_WIDTH);
    const int sy = static_cast<int>(rng() % MAP_HEIGHT);
    for (int limit : {1, 85, 170, 255, 256, 1000})
      expect_matches_plain(d, limit, sx, sy);
  }
}

TEST(DistanceMap, StepCostIsThatOfTheCellLeft)
{
  /* A lane of three cells (1, 1), (2, 1), (3, 1) cut through hardness 255:
   * the source, a middle cell, and the target, whose own hardness is never
   * paid. Tunnelling limit. */
  struct Row {
    const char *name;
    uint8_t source, middle, target;
    uint32_t middle_cost, target_cost;
  };
  const Row rows[] = {
      {"floor all along", 0, 0, 0, 1, 2},
      {"rock under 85 is one step", 0, 84, 0, 1, 2},
      {"85 starts the second band", 0, 85, 0, 1, 3},
      {"169 ends it", 0, 169, 0, 1, 3},
      {"170 starts the third band", 0, 170, 0, 1, 4},
      {"254 is still three", 0, 254, 0, 1, 4},
      {"a hard target is free to enter", 0, 0, 254, 1, 2},
      {"leaving a rock source of 200 costs three", 200, 0, 0, 3, 4},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    dungeon_t d = {};
    fill_hardness(d, 255);
    d.hardness[1][1] = r.source;
    d.hardness[1][2] = r.middle;
    d.hardness[1][3] = r.target;
    grid_t dist;
    dijkstra_from_pos(&d, dist, 255, 1, 1);
    EXPECT_EQ(0u, dist[1][1]);
    EXPECT_EQ(r.middle_cost, dist[1][2]);
    EXPECT_EQ(r.target_cost, dist[1][3]);
    EXPECT_EQ(UNREACHED, dist[2][2]);
  }
}

TEST(DistanceMap, HandCheckedCosts)
{
  struct Row {
    const char *name;
    std::function<void(dungeon_t &)> make;
    int limit, sx, sy, x, y;
    uint32_t cost;
  };
  const Row rows[] = {
      {"open floor: a diagonal step costs one", [](dungeon_t &d) { fill_hardness(d, 0); }, 1, 10, 5,
       13, 7, 3},
      {"tunnelling from floor: every neighbour costs one",
       [](dungeon_t &d) {
         fill_hardness(d, 250);
         d.hardness[5][10] = 0;
       },
       255, 10, 5, 11, 6, 1},
      {"floor-only map goes round rock",
       [](dungeon_t &d) {
         fill_hardness(d, 0);
         for (int y = 1; y <= 18; y++)
           d.hardness[y][20] = 7;
       },
       1, 19, 1, 21, 1, 36},
      {"a ring of floor passes costs along itself, cutting its corners",
       [](dungeon_t &d) { fill_hardness(d, 254, 0); }, 1, 0, 0, 79, 20, 98},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    dungeon_t d = {};
    r.make(d);
    grid_t dist;
    dijkstra_from_pos(&d, dist, r.limit, r.sx, r.sy);
    EXPECT_EQ(r.cost, dist[r.y][r.x]);
  }
}

TEST(DistanceMap, NothingPassableLeavesEveryCellUnreached)
{
  struct Row {
    const char *name;
    int limit;
    uint8_t source_hardness;
  };
  const Row rows[] = {
      {"source on rock, floor-only map", 1, 100},
      {"source of hardness 255, tunnelling map", 255, 255},
      {"limit 0", 0, 0},
      {"negative limit", -3, 0},
  };
  OwnedLevel level;
  generate(level, 5);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    dungeon_t d = level.d;
    d.hardness[3][3] = r.source_hardness;
    /* A full run first, so costs left over from it would show. */
    grid_t dist;
    dijkstra_from_pos(&d, dist, 255, d.player_pos.x, d.player_pos.y);
    dijkstra_from_pos(&d, dist, r.limit, 3, 3);
    for (int y = 0; y < MAP_HEIGHT; y++)
      for (int x = 0; x < MAP_WIDTH; x++)
        ASSERT_EQ(UNREACHED, dist[y][x]) << "cell (" << x << ", " << y << ")";
  }
}

/* One node per queued cell, none for lowered costs, all freed again. */
TEST(DistanceMap, AllocatesOneNodePerPassableCell)
{
  OwnedLevel level;
  generate(level, 3);
  for (int limit : {0, 1, 255}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    size_t passable = 0;
    for (auto &row : level.d.hardness)
      for (uint8_t h : row)
        passable += h < limit;
    grid_t dist;
    calloc_hook::reset();
    dijkstra_from_player(&level.d, dist, limit);
    EXPECT_EQ(passable, calloc_hook::count());
  }
}

TEST(DistanceMapPrint, FirstMatchingRuleGivesEachCell)
{
  dungeon_t d = {};
  fill_hardness(d, 100);
  d.player_pos = {.x = 5, .y = 4};
  grid_t dist;
  for (auto &row : dist)
    for (uint32_t &v : row)
      v = 7;
  d.hardness[2][2] = 0;
  dist[2][2] = 12;
  d.hardness[2][3] = 0;
  dist[2][3] = 10;
  d.hardness[2][4] = 0;
  dist[2][4] = UNREACHED;
  d.hardness[2][5] = 0;
  dist[2][5] = 2147483646; /* the largest reachable value: its last digit */
  dist[4][5] = UNREACHED;  /* the player wins over every other rule */

  struct Row {
    const char *name;
    int limit, x, y;
    char shown;
  };
  const Row rows[] = {
      {"12 steps prints its last digit", 0, 2, 2, '2'},
      {"10 steps prints 0", 0, 3, 2, '0'},
      {"unreached floor", 0, 4, 2, 'X'},
      {"large value", 0, 5, 2, '6'},
      {"rock above the limit is blank", 0, 6, 6, ' '},
      {"rock at the limit is shown", 100, 6, 6, '7'},
      {"border above the limit is blank", 254, 0, 0, ' '},
      {"border at 255 is shown", 255, 79, 20, '7'},
      {"the player's cell", 0, 5, 4, '@'},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<std::string> lines = lines_of(draw(d, dist, r.limit));
    ASSERT_EQ(21u, lines.size());
    for (const std::string &line : lines)
      ASSERT_EQ(80u, line.size());
    EXPECT_EQ(r.shown, lines[static_cast<size_t>(r.y)][static_cast<size_t>(r.x)]);
  }
}

TEST(DistanceMapPrint, PlayerOnRockShowsUnreachedFloor)
{
  dungeon_t d = {};
  fill_hardness(d, 0);
  d.hardness[10][10] = 40;
  d.player_pos = {.x = 10, .y = 10};
  grid_t dist;
  dijkstra_from_player(&d, dist, 1);
  const std::vector<std::string> lines = lines_of(draw(d, dist, 0));
  ASSERT_EQ(21u, lines.size());
  EXPECT_EQ(std::string(80, ' '), lines[0]);
  EXPECT_EQ(" " + std::string(78, 'X') + " ", lines[1]);
  EXPECT_EQ(" " + std::string(9, 'X') + "@" + std::string(68, 'X') + " ", lines[10]);
}

TEST(DistanceMapPrint, GeneratedLevelsPrintBothMaps)
{
  for (unsigned seed = 1; seed <= 20; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    OwnedLevel level;
    generate(level, seed);
    dungeon_t &d = level.d;
    grid_t floor_map;
    grid_t tunnel_map;
    dijkstra_from_player(&d, floor_map, 1);
    const std::vector<std::string> floor_lines = lines_of(draw(d, floor_map, 0));
    dijkstra_from_player(&d, tunnel_map, 255);
    const std::vector<std::string> tunnel_lines = lines_of(draw(d, tunnel_map, 255));
    ASSERT_EQ(21u, floor_lines.size());
    ASSERT_EQ(21u, tunnel_lines.size());
    for (int y = 0; y < MAP_HEIGHT; y++)
      for (int x = 0; x < MAP_WIDTH; x++) {
        const char f = floor_lines[static_cast<size_t>(y)][static_cast<size_t>(x)];
        const char t = tunnel_lines[static_cast<size_t>(y)][static_cast<size_t>(x)];
        if (x == d.player_pos.x && y == d.player_pos.y) {
          EXPECT_EQ('@', f);
          EXPECT_EQ('@', t);
        } else if (is_border(y, x)) {
          EXPECT_EQ(' ', f) << "(" << x << ", " << y << ")";
          EXPECT_EQ('X', t) << "(" << x << ", " << y << ")";
        } else {
          /* Every room and corridor joins the player's room. */
          EXPECT_EQ(d.hardness[y][x] == 0, f >= '0' && f <= '9') << "(" << x << ", " << y << ")";
          EXPECT_EQ(d.hardness[y][x] != 0, f == ' ') << "(" << x << ", " << y << ")";
          EXPECT_TRUE(t >= '0' && t <= '9') << "(" << x << ", " << y << ")";
        }
      }
  }
}

} // namespace
