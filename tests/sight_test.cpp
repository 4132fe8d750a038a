/*
 * The player's sight: the first rules' lines, kept as they were, and the
 * shadowcasting of the latest. Generated levels check the promises over
 * every cell (symmetry, no lit cell cut off from the player); small
 * hand-made rooms show the shapes.
 */
#include "sight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game_level.h"
#include "generator.h"
#include "test_level.h"

namespace {

constexpr int CELLS = MAP_WIDTH * MAP_HEIGHT;

/* The generator's level of seed, released at the end of the test. */
struct Generated : OwnedLevel {
  explicit Generated(unsigned seed)
  {
    srand(seed);
    gen_random_dungeon(&d);
  }
};

/* What the player sees from every open cell of d, by rule: index y * 80 + x. */
std::vector<std::bitset<CELLS>> sight_from_each_cell(dungeon_t *d, sight_rule_t rule)
{
  std::vector<std::bitset<CELLS>> seen(CELLS);
  const position_t start = d->player_pos;
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      if (d->hardness[y][x] != 0)
        continue;
      d->player_pos = at(x, y);
      sight_fill(d, rule);
      for (int i = 0; i < CELLS; i++)
        seen[y * MAP_WIDTH + x][i] = d->pc_sight[i / MAP_WIDTH][i % MAP_WIDTH] != 0;
    }
  }
  d->player_pos = start;
  return seen;
}

/* Open cells a and b where one sees the other and not back. */
int asymmetric_pairs(const dungeon_t *d, const std::vector<std::bitset<CELLS>> &seen)
{
  int found = 0;
  for (int a = 0; a < CELLS; a++) {
    for (int b = a + 1; b < CELLS; b++) {
      const bool open = d->hardness[a / MAP_WIDTH][a % MAP_WIDTH] == 0 &&
                        d->hardness[b / MAP_WIDTH][b % MAP_WIDTH] == 0;
      found += open && seen[a][b] != seen[b][a];
    }
  }
  return found;
}

/* Seen floor cells that no chain of seen floor cells (diagonal steps
 * too) joins to the player: light that reached them past cells the
 * player does not see. */
int lone_cells(const dungeon_t *d)
{
  std::bitset<CELLS> joined;
  std::vector<int> queue = {d->player_pos.y * MAP_WIDTH + d->player_pos.x};
  joined[queue[0]] = true;
  for (size_t head = 0; head < queue.size(); head++) {
    const int y = queue[head] / MAP_WIDTH;
    const int x = queue[head] % MAP_WIDTH;
    for (int ny = y - 1; ny <= y + 1; ny++) {
      for (int nx = x - 1; nx <= x + 1; nx++) {
        const int i = ny * MAP_WIDTH + nx;
        if (is_on_grid(ny, nx) && !joined[i] && d->pc_sight[ny][nx] && d->hardness[ny][nx] == 0) {
          joined[i] = true;
          queue.push_back(i);
        }
      }
    }
  }
  int found = 0;
  for (int i = 0; i < CELLS; i++)
    found += d->pc_sight[i / MAP_WIDTH][i % MAP_WIDTH] &&
             d->hardness[i / MAP_WIDTH][i % MAP_WIDTH] == 0 && !joined[i];
  return found;
}

TEST(Sight, ShadowcastingIsSymmetricBetweenEveryPairOfOpenCells)
{
  /* The lines are not, on these very levels: the check can fail. */
  int line_faults = 0;
  for (unsigned seed = 1; seed <= 12; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generated level(seed);
    EXPECT_EQ(asymmetric_pairs(&level.d, sight_from_each_cell(&level.d, SIGHT_SHADOWCAST)), 0);
    line_faults += asymmetric_pairs(&level.d, sight_from_each_cell(&level.d, SIGHT_LINES));
  }
  EXPECT_GT(line_faults, 0);
}

/* The level around the player as lit: '@' the player, 'o' lit floor, '.'
 * floor out of sight, '#' lit rock, ' ' rock out of sight. */
std::string seen_rows(const dungeon_t &d)
{
  std::string rows;
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      const bool lit = d.pc_sight[y][x] != 0;
      rows += same(d.player_pos, at(x, y)) ? '@'
              : d.hardness[y][x] == 0      ? (lit ? 'o' : '.')
                                           : (lit ? '#' : ' ');
    }
    rows += '\n';
  }
  return rows;
}

TEST(Sight, ShadowcastingLightsNoFloorCutOffFromThePlayer)
{
  int line_faults = 0;
  for (unsigned seed = 1; seed <= 12; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generated level(seed);
    for (int y = 1; y < MAP_HEIGHT - 1; y++) {
      for (int x = 1; x < MAP_WIDTH - 1; x++) {
        if (level.d.hardness[y][x] != 0)
          continue;
        level.d.player_pos = at(x, y);
        sight_fill(&level.d, SIGHT_SHADOWCAST);
        ASSERT_EQ(lone_cells(&level.d), 0) << "the player at (" << x << ", " << y << ")\n"
                                           << seen_rows(level.d);
        sight_fill(&level.d, SIGHT_LINES);
        line_faults += lone_cells(&level.d);
      }
    }
  }
  EXPECT_GT(line_faults, 0) << "the lines leave strays, which the check must see";
}

/* Levels of rock and floor at random, border ring included, floor at one
 * cell in `floor_in` of 8: shapes no generated level has, pillars and
 * diagonal gaps everywhere and floor against the edge of the grid. */
struct Speckled : OwnedLevel {
  Speckled(uint32_t seed, uint32_t floor_in)
  {
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < MAP_HEIGHT; y++) {
      for (int x = 0; x < MAP_WIDTH; x++) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        d.hardness[y][x] = (state >> 8) % 8 < floor_in ? 0 : ROCK;
      }
    }
  }
};

/* For each row of viewpoints, a hash of what is seen from each of them in
 * turn: every open cell of d, or every cell when all_cells. */
std::vector<uint32_t> seen_hashes(dungeon_t *d, sight_rule_t rule, bool all_cells)
{
  std::vector<uint32_t> rows;
  for (int py = 0; py < MAP_HEIGHT; py++) {
    uint32_t h = 2166136261u;
    for (int px = 0; px < MAP_WIDTH; px++) {
      if (!all_cells && d->hardness[py][px] != 0)
        continue;
      d->player_pos = at(px, py);
      sight_fill(d, rule);
      for (int i = 0; i < CELLS; i++) {
        if (d->pc_sight[i / MAP_WIDTH][i % MAP_WIDTH]) {
          for (const int byte : {px, i & 0xff, i >> 8})
            h = (h ^ static_cast<uint32_t>(byte)) * 16777619u;
        }
      }
    }
    rows.push_back(h);
  }
  return rows;
}

/* The sets the sight of the first rules and of the latest gave when they
 * were first written, hashed by row of viewpoints, kept in
 * tests/sight_sets.txt: one line per level and rule. With the environment
 * variable QOVARN_WRITE_SIGHT_SETS set to a path, the present sets are
 * written there instead. */
TEST(Sight, EveryViewpointSeesTheCellsItAlwaysSaw)
{
  std::ostringstream now;
  for (unsigned level = 0; level < 20; level++) {
    dungeon_t *d = nullptr;
    std::unique_ptr<Generated> generated;
    std::unique_ptr<Speckled> speckled;
    if (level < 12) {
      generated = std::make_unique<Generated>(level + 1);
      d = &generated->d;
    } else {
      speckled = std::make_unique<Speckled>(level, 2 + (level - 12) % 4 * 2);
      d = &speckled->d;
    }
    for (const sight_rule_t rule : {SIGHT_LINES, SIGHT_SHADOWCAST}) {
      now << level << ' ' << rule;
      for (const uint32_t h : seen_hashes(d, rule, level >= 12)) {
        char hex[10];
        snprintf(hex, sizeof hex, " %08" PRIx32, h);
        now << hex;
      }
      now << '\n';
    }
  }
  if (const char *out = getenv("QOVARN_WRITE_SIGHT_SETS")) {
    std::ofstream(out) << now.str();
    GTEST_SKIP() << "written to " << out;
  }
  std::ifstream kept(std::string(QOVARN_SOURCE_DIR) + "/tests/sight_sets.txt");
  ASSERT_TRUE(kept) << "tests/sight_sets.txt";
  std::istringstream present(now.str());
  std::string want;
  std::string got;
  while (std::getline(kept, want)) {
    ASSERT_TRUE(std::getline(present, got));
    EXPECT_EQ(got, want) << "level and rule " << want.substr(0, want.find(' ', 3))
                         << "; each field is a row of viewpoints";
  }
  EXPECT_FALSE(std::getline(present, got)) << "levels beyond the kept ones";
}

TEST(Sight, ShadowcastingShapes)
{
  /* A room of rows 5 to 15, columns 5 to 30, with a pillar two cells
   * east of the player at (15, 10): the pillar's shadow widens behind it;
   * the walls round the room are lit, nothing beyond them; along the row
   * the light stops at the radius. */
  Level level(at(15, 10));
  level.open(5, 5, 30, 15);
  level.g.d.hardness[10][17] = ROCK;
  sight_fill(&level.g.d, SIGHT_SHADOWCAST);
  const dungeon_t &d = level.g.d;
  EXPECT_TRUE(d.pc_sight[10][16]) << "the floor before the pillar";
  EXPECT_TRUE(d.pc_sight[10][17]) << "the pillar itself";
  for (int x = 18; x <= 23; x++)
    EXPECT_FALSE(d.pc_sight[10][x]) << "behind the pillar, column " << x;
  EXPECT_TRUE(d.pc_sight[9][18] && d.pc_sight[11][18]) << "beside the pillar";
  EXPECT_FALSE(d.pc_sight[9][22] || d.pc_sight[11][22]) << "the shadow widens behind it";
  EXPECT_TRUE(d.pc_sight[10][15 - SIGHT_RADIUS]) << "west along the row, at the radius";
  EXPECT_FALSE(d.pc_sight[10][14 - SIGHT_RADIUS]) << "one past it";
  EXPECT_TRUE(d.pc_sight[4][15] && d.pc_sight[16][15]) << "the walls above and below";
  EXPECT_FALSE(d.pc_sight[3][15]) << "behind the wall";
}

TEST(Sight, ADoorwayShowsACorridorOnlyAsFarAsItRunsStraight)
{
  /* The player in a room's doorway column: a corridor runs north from the
   * door at (20, 4) and bends east at row 2. */
  Level level(at(20, 7));
  level.open(15, 5, 25, 9).open(20, 2, 20, 4).open(21, 2, 26, 2);
  sight_fill(&level.g.d, SIGHT_SHADOWCAST);
  const dungeon_t &d = level.g.d;
  for (int y = 2; y <= 4; y++)
    EXPECT_TRUE(d.pc_sight[y][20]) << "the corridor north, row " << y;
  EXPECT_TRUE(d.pc_sight[1][20]) << "the wall at its end";
  EXPECT_FALSE(d.pc_sight[2][24]) << "round the bend";
  EXPECT_TRUE(d.pc_sight[4][19] && d.pc_sight[4][21]) << "the door's walls";
}

} // namespace
