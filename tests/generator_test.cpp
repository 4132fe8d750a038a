/*
 * The level generator. The order of its draws is checked two ways: steps
 * run on a seed are replayed by hand with randrange and must agree value
 * for value and leave the generator at the same point, and scripted draws
 * on hand-made rooms must carve exactly the cells worked out on paper.
 * Invariants are checked over many seeds.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "generator.h"
#include "lean_random.h"
#include "rand_script.h"
#include "test_level.h"

namespace {

bool in_room(const room_t &r, int y, int x)
{
  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

/* True when a touches b or the one-cell ring around it. */
bool touches(const room_t &a, const room_t &b)
{
  return a.x <= b.x + b.w && a.x + a.w >= b.x && a.y <= b.y + b.h && a.y + a.h >= b.y;
}

bool same_cell(const position_t &a, const position_t &b)
{
  return a.x == b.x && a.y == b.y;
}

/* The first broken invariant of a generated level, or "" when none is. */
std::string broken_invariant(const dungeon_t &d)
{
  std::ostringstream why;
  for (int y = 0; y < MAP_HEIGHT; y++)
    for (int x = 0; x < MAP_WIDTH; x++)
      if ((d.hardness[y][x] == 255) != is_border(y, x)) {
        why << "1: hardness " << int(d.hardness[y][x]) << " at (" << x << ", " << y << ")";
        return why.str();
      }
  if (d.room_count < MIN_ROOMS || d.room_count > MAX_ROOMS)
    return "2: room count " + std::to_string(d.room_count);
  for (int i = 0; i < d.room_count; i++) {
    const room_t &r = d.room_list[i];
    if (r.w < 4 || r.w > 10 || r.h < 3 || r.h > 8 || r.x < 1 || r.y < 1 || r.x + r.w > 79 ||
        r.y + r.h > 20)
      return "2: room " + std::to_string(i) + " has a bad size or place";
    for (int j = 0; j < i; j++)
      if (touches(r, d.room_list[j]))
        return "3: rooms " + std::to_string(j) + " and " + std::to_string(i) + " touch";
    for (int y = r.y; y < r.y + r.h; y++)
      for (int x = r.x; x < r.x + r.w; x++)
        if (d.hardness[y][x] != 0)
          return "4: room " + std::to_string(i) + " has rock";
  }

  /* 5: flood the open cells from room 0, four directions. */
  std::array<std::array<bool, MAP_WIDTH>, MAP_HEIGHT> seen = {};
  std::deque<std::pair<int, int>> todo = {{d.room_list[0].y, d.room_list[0].x}};
  seen[d.room_list[0].y][d.room_list[0].x] = true;
  while (!todo.empty()) {
    const auto [y, x] = todo.front();
    todo.pop_front();
    const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto &s : steps) {
      const int ny = y + s[0];
      const int nx = x + s[1];
      if (d.hardness[ny][nx] == 0 && !seen[ny][nx]) {
        seen[ny][nx] = true;
        todo.emplace_back(ny, nx);
      }
    }
  }
  for (int i = 0; i < d.room_count; i++)
    if (!seen[d.room_list[i].y][d.room_list[i].x])
      return "5: room " + std::to_string(i) + " is cut off";

  if (d.upstair_count < 1 || d.upstair_count > 2 || d.downstair_count < 1 || d.downstair_count > 2)
    return "6: staircase counts";
  std::vector<position_t> stairs(d.upstair_list, d.upstair_list + d.upstair_count);
  stairs.insert(stairs.end(), d.downstair_list, d.downstair_list + d.downstair_count);
  for (size_t i = 0; i < stairs.size(); i++) {
    if (is_border(stairs[i].y, stairs[i].x) || d.hardness[stairs[i].y][stairs[i].x] != 0)
      return "6: a staircase stands on rock or the border";
    for (size_t j = 0; j < i; j++)
      if (same_cell(stairs[i], stairs[j]))
        return "6: two staircases share a cell";
  }

  for (int i = 0; i < d.room_count; i++)
    if (in_room(d.room_list[i], d.player_pos.y, d.player_pos.x))
      return "";
  return "7: the player is not in a room";
}

bool same_level(const dungeon_t &a, const dungeon_t &b)
{
  return memcmp(a.hardness, b.hardness, sizeof a.hardness) == 0 && a.room_count == b.room_count &&
         memcmp(a.room_list, b.room_list, a.room_count * sizeof(room_t)) == 0 &&
         a.upstair_count == b.upstair_count &&
         memcmp(a.upstair_list, b.upstair_list, a.upstair_count * sizeof(position_t)) == 0 &&
         a.downstair_count == b.downstair_count &&
         memcmp(a.downstair_list, b.downstair_list, a.downstair_count * sizeof(position_t)) == 0 &&
         same_cell(a.player_pos, b.player_pos);
}

/* Seeds the generator and throws away the draws of the hardness step. */
void seed_after_hardness(unsigned seed)
{
  srand(seed);
  for (int i = 0; i < (MAP_WIDTH - 2) * (MAP_HEIGHT - 2); i++)
    rand();
}

TEST(Generator, HardnessDrawsOneValuePerInteriorCellRowByRow)
{
  for (unsigned seed : {1u, 42u, 2019u}) {
    SCOPED_TRACE(seed);
    OwnedLevel level;
    srand(seed);
    init_dungeon_hardness(&level.d);
    const int next = rand();

    srand(seed);
    uint8_t expected[MAP_HEIGHT][MAP_WIDTH];
    for (int y = 0; y < MAP_HEIGHT; y++)
      for (int x = 0; x < MAP_WIDTH; x++)
        expected[y][x] = is_border(y, x) ? 255 : static_cast<uint8_t>(randrange(1, 254));
    EXPECT_EQ(memcmp(level.d.hardness, expected, sizeof expected), 0);
    EXPECT_EQ(rand(), next) << "1482 draws, no more, no fewer";
  }
}

TEST(Generator, RoomsReplayTheirDrawsAndTheSpacingRule)
{
  for (unsigned seed = 1; seed <= 300; seed++) {
    SCOPED_TRACE(seed);
    OwnedLevel level;
    srand(seed);
    init_dungeon_hardness(&level.d);
    uint8_t rock[MAP_HEIGHT][MAP_WIDTH];
    memcpy(rock, level.d.hardness, sizeof rock);
    generate_rooms(&level.d);
    level.d.upstair_list = level.d.downstair_list = nullptr;
    const int next = rand();

    /* Replay: a drawn rectangle is taken when it stays off the border and
     * off every earlier room and the ring around it. */
    seed_after_hardness(seed);
    const int n = randrange(MIN_ROOMS, MAX_ROOMS);
    ASSERT_EQ(level.d.room_count, n);
    std::vector<room_t> rooms;
    while (static_cast<int>(rooms.size()) < n) {
      room_t r;
      r.w = static_cast<uint8_t>(randrange(4, 10));
      r.h = static_cast<uint8_t>(randrange(3, 8));
      r.x = static_cast<uint8_t>(randrange(1, 80 - r.w));
      r.y = static_cast<uint8_t>(randrange(1, 21 - r.h));
      bool taken = r.x + r.w <= 79 && r.y + r.h <= 20;
      for (const room_t &earlier : rooms)
        taken = taken && !touches(r, earlier);
      if (!taken)
        continue;
      const room_t &got = level.d.room_list[rooms.size()];
      ASSERT_TRUE(got.x == r.x && got.y == r.y && got.w == r.w && got.h == r.h)
          << "room " << rooms.size();
      rooms.push_back(r);
    }
    EXPECT_EQ(rand(), next) << "rooms took a different number of draws";

    for (int y = 0; y < MAP_HEIGHT; y++)
      for (int x = 0; x < MAP_WIDTH; x++) {
        bool room = false;
        for (const room_t &r : rooms)
          room = room || in_room(r, y, x);
        ASSERT_EQ(level.d.hardness[y][x], room ? 0 : rock[y][x]) << "(" << x << ", " << y << ")";
      }
  }
}

/* Draws for one room attempt of width w, height h at column x, row y. */
void add_room_draws(std::vector<int> &script, int x, int y, int w, int h)
{
  script.push_back(pick(4, 10, w));
  script.push_back(pick(3, 8, h));
  script.push_back(pick(1, 80 - w, x));
  script.push_back(pick(1, 21 - h, y));
}

int always_zero()
{
  return 0;
}

TEST(Generator, RoomPlacementEndsAtTheAttemptLimit)
{
  /* Draws of 0 ask for a 4 x 3 room at (1, 1) again and again. */
  struct Row {
    const char *name;
    int count;                 /* rooms asked for */
    std::vector<room_t> drawn; /* placed by draws before they all give 0 */
    std::vector<room_t> expected;
    uint64_t limits_met;
  };
  /* Ten 10 x 8 rooms in two bands leave no gap 4 columns wide or 3 rows
   * high: nothing more fits, so the level keeps the ten. */
  std::vector<room_t> bands;
  for (int y : {1, 11})
    for (int x : {5, 20, 35, 50, 65})
      bands.push_back({.x = uint8_t(x), .y = uint8_t(y), .w = 10, .h = 8});
  const Row rows[] = {
      {"enough rooms: keep them", 12, bands, bands, 1},
      {"short of the minimum: fill by scanning, then stop",
       7,
       {},
       {{1, 1, 4, 3}, {6, 1, 4, 3}, {11, 1, 4, 3}, {16, 1, 4, 3}, {21, 1, 4, 3}, {26, 1, 4, 3}},
       6},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<int> script = {pick(MIN_ROOMS, MAX_ROOMS, row.count)};
    for (const room_t &r : row.drawn)
      add_room_draws(script, r.x, r.y, r.w, r.h);
    const size_t scripted = script.size();
    OwnedLevel level;
    memset(level.d.hardness, 9, sizeof level.d.hardness);
    {
      RandScript rand_script(script, always_zero);
      generate_rooms(&level.d);
      /* The first room of the second row is the zero draw itself. */
      const uint64_t expected_extra =
          4 * (row.drawn.empty() ? 1 : 0) + 4 * uint64_t(ROOM_ATTEMPT_LIMIT) * row.limits_met;
      EXPECT_EQ(rand_script.overruns(), expected_extra) << scripted << " scripted draws";
    }
    level.d.upstair_list = level.d.downstair_list = nullptr;
    ASSERT_EQ(level.d.room_count, row.expected.size());
    for (size_t i = 0; i < row.expected.size(); i++) {
      const room_t &got = level.d.room_list[i];
      const room_t &want = row.expected[i];
      EXPECT_TRUE(got.x == want.x && got.y == want.y && got.w == want.w && got.h == want.h)
          << "room " << i << " is (" << int(got.x) << ", " << int(got.y) << ") " << int(got.w)
          << " x " << int(got.h);
      for (int y = want.y; y < want.y + want.h; y++)
        for (int x = want.x; x < want.x + want.w; x++)
          ASSERT_EQ(level.d.hardness[y][x], 0);
    }
  }
}

/* A fixture of rock with rooms that only exist in the list: no room cell is
 * open, so every cell a corridor opens shows. */
struct CorridorFixture {
  dungeon_t d = {};
  explicit CorridorFixture(std::vector<room_t> rooms)
  {
    memset(d.hardness, 9, sizeof d.hardness);
    d.room_count = static_cast<uint16_t>(rooms.size());
    d.room_list = static_cast<room_t *>(calloc(rooms.size(), sizeof(room_t)));
    std::copy(rooms.begin(), rooms.end(), d.room_list);
  }
  ~CorridorFixture() { free(d.room_list); }
  std::set<std::pair<int, int>> opened() const
  {
    std::set<std::pair<int, int>> cells;
    for (int y = 0; y < MAP_HEIGHT; y++)
      for (int x = 0; x < MAP_WIDTH; x++)
        if (d.hardness[y][x] == 0)
          cells.insert({x, y});
    return cells;
  }
};

/* Cells (x, y) from (x0, y0) to (x1, y1), one row or column. */
void add_line(std::set<std::pair<int, int>> &cells, int x0, int y0, int x1, int y1)
{
  for (int y = std::min(y0, y1); y <= std::max(y0, y1); y++)
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); x++)
      cells.insert({x, y});
}

/* The value that makes randrange(0, b) give b, and a draw with any other
 * upper bound near b give something else: a leg length drawn with a bound
 * one off shows. */
int at_bound(int b)
{
  return 2 * b + 1;
}

TEST(Generator, ConnectRoomsWalksTheDrawnLegs)
{
  const room_t from = {.x = 2, .y = 2, .w = 4, .h = 3};
  const room_t to = {.x = 20, .y = 10, .w = 5, .h = 4};

  /* Start (3, 2), target (21, 12): each leg's length is drawn up to half the
   * remaining difference plus one, and a leg on a matched axis opens
   * nothing. */
  std::set<std::pair<int, int>> path;
  add_line(path, 3, 3, 3, 8);     /* down 6 of dy 10: bound 6 */
  add_line(path, 4, 8, 13, 8);    /* right 10 of dx 18: bound 10 */
  add_line(path, 14, 8, 18, 8);   /* right 5 of dx 8: bound 5 */
  add_line(path, 18, 9, 18, 11);  /* down 3 of dy 4: bound 3 */
  add_line(path, 19, 11, 20, 11); /* right 2 of dx 3: bound 2 */
  add_line(path, 20, 12, 20, 12); /* down 1 of dy 1: bound 1 */
  add_line(path, 21, 12, 21, 12); /* right 1 of dx 1, after a leg down of 1 on dy 0 */
  const std::vector<int> long_walk = {
      pick(2, 5, 3), pick(2, 4, 2), pick(20, 24, 21), pick(10, 13, 12), CHANCE_YES,
      at_bound(6),   CHANCE_NO,     at_bound(10),     CHANCE_NO,        at_bound(5),
      CHANCE_YES,    at_bound(3),   CHANCE_NO,        at_bound(2),      CHANCE_YES,
      at_bound(1),   CHANCE_YES,    at_bound(1),      CHANCE_NO,        at_bound(1),
  };
  /* A corridor from a cell to itself still draws one axis and one length. */
  const std::vector<int> no_walk = {pick(2, 5, 4), pick(2, 4, 3), pick(2, 5, 4),
                                    pick(2, 4, 3), CHANCE_NO,     pick(0, 1, 1)};

  struct Row {
    const char *name;
    int room2;
    std::vector<int> draws;
    std::set<std::pair<int, int>> opened;
  };
  const Row rows[] = {
      {"long walk with legs of every bound", 1, long_walk, path},
      {"start is the target", 0, no_walk, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    CorridorFixture fixture({from, to});
    RandScript script(row.draws, library_rand);
    connect_rooms(&fixture.d, 0, row.room2);
    EXPECT_EQ(script.overruns(), 0u) << "the walk drew more than planned";
    EXPECT_EQ(script.left(), 0u) << "the walk drew less than planned";
    EXPECT_EQ(fixture.opened(), row.opened);
  }
}

TEST(Generator, CorridorsJoinTheNearestPairLowestIndexesFirst)
{
  /* One-cell rooms, so every start and target cell is fixed. Rooms 1 and 2
   * are both at distance 4 from room 0 (room 1 must go first); room 3 is
   * then at distance 4 from both rooms 1 and 2 (it must join room 1). A
   * wrong pair meets a leg on an axis it has already matched and needs
   * draws the script does not hold. */
  CorridorFixture fixture({{10, 10, 1, 1}, {12, 10, 1, 1}, {10, 12, 1, 1}, {12, 12, 1, 1}});
  const std::vector<int> corridor_draws = {
      0, 0, 0, 0, CHANCE_NO,  pick(0, 2, 2), /* 1 to 0: left 2 */
      0, 0, 0, 0, CHANCE_YES, pick(0, 2, 2), /* 2 to 0: up 2 */
      0, 0, 0, 0, CHANCE_YES, pick(0, 2, 2), /* 3 to 1: up 2 */
  };
  RandScript script(corridor_draws, library_rand);
  generate_corridors(&fixture.d);
  EXPECT_EQ(script.overruns(), 0u);
  EXPECT_EQ(script.left(), 0u);
  const std::set<std::pair<int, int>> expected = {{11, 10}, {10, 10}, {10, 11}, {12, 11}, {12, 10}};
  EXPECT_EQ(fixture.opened(), expected);
}

TEST(Generator, StairsRedrawBothCoordinatesOffRockAndEarlierStairs)
{
  /* Four open cells in rock: A (30, 5), B (5, 12), C (40, 7), D (60, 17).
   * (12, 5) is rock, but read row first it would be B. */
  OwnedLevel level;
  memset(level.d.hardness, 9, sizeof level.d.hardness);
  const position_t open[] = {{30, 5}, {5, 12}, {40, 7}, {60, 17}};
  for (const position_t &p : open)
    level.d.hardness[p.y][p.x] = 0;
  auto cell = [](std::vector<int> &s, int x, int y) {
    s.push_back(pick(1, 78, x));
    s.push_back(pick(1, 19, y));
  };
  std::vector<int> draws = {pick(1, 2, 2)};
  cell(draws, 12, 5); /* rock */
  cell(draws, 30, 5); /* up 0 on A */
  cell(draws, 30, 5); /* A holds up 0 */
  cell(draws, 5, 12); /* up 1 on B */
  draws.push_back(pick(1, 2, 2));
  cell(draws, 5, 12);  /* B holds up 1 */
  cell(draws, 30, 5);  /* A holds up 0 */
  cell(draws, 7, 4);   /* rock */
  cell(draws, 40, 7);  /* down 0 on C */
  cell(draws, 40, 7);  /* C holds down 0 */
  cell(draws, 60, 17); /* down 1 on D */
  RandScript script(draws, library_rand);
  generate_stairs(&level.d);
  level.d.room_list = nullptr;
  EXPECT_EQ(script.overruns(), 0u);
  EXPECT_EQ(script.left(), 0u);
  ASSERT_EQ(level.d.upstair_count, 2);
  ASSERT_EQ(level.d.downstair_count, 2);
  EXPECT_TRUE(same_cell(level.d.upstair_list[0], open[0]));
  EXPECT_TRUE(same_cell(level.d.upstair_list[1], open[1]));
  EXPECT_TRUE(same_cell(level.d.downstair_list[0], open[2]));
  EXPECT_TRUE(same_cell(level.d.downstair_list[1], open[3]));
}

TEST(Generator, WholeLevelRunsTheStepsInOrderThenDrawsThePlayer)
{
  for (unsigned seed = 1; seed <= 200; seed++) {
    SCOPED_TRACE(seed);
    OwnedLevel whole;
    srand(seed);
    gen_random_dungeon(&whole.d);
    const int next = rand();

    OwnedLevel steps;
    srand(seed);
    init_dungeon_hardness(&steps.d);
    generate_rooms(&steps.d);
    generate_corridors(&steps.d);
    generate_stairs(&steps.d);
    const room_t &r = steps.d.room_list[randrange(0, steps.d.room_count - 1)];
    steps.d.player_pos.x = static_cast<uint8_t>(randrange(r.x, r.x + r.w - 1));
    steps.d.player_pos.y = static_cast<uint8_t>(randrange(r.y, r.y + r.h - 1));
    ASSERT_TRUE(same_level(whole.d, steps.d));
    EXPECT_EQ(rand(), next);
  }
}

TEST(Generator, EveryLevelMeetsTheInvariantsAndRepeatsForItsSeed)
{
  character_t someone = {};
  for (unsigned seed = 0; seed < 20000; seed++) {
    OwnedLevel level;
    memset(level.d.pc_sight, 0x5a, sizeof level.d.pc_sight);
    level.d.characters[3][4] = &someone;
    srand(seed);
    gen_random_dungeon(&level.d);
    const std::string broken = broken_invariant(level.d);
    ASSERT_EQ(broken, "") << "seed " << seed;
    ASSERT_EQ(level.d.characters[3][4], &someone) << "seed " << seed;
    ASSERT_EQ(level.d.pc_sight[20][79], 0x5a) << "seed " << seed;

    if (seed % 97 == 0) {
      OwnedLevel again;
      srand(seed);
      gen_random_dungeon(&again.d);
      ASSERT_TRUE(same_level(level.d, again.d)) << "seed " << seed;
    }
  }
}

/* From the leanest generator states a game takes (a table all zeros but
 * for one word with one of its two lowest bits set), a level is made as
 * from any seed: every redraw ends. */
TEST(Generator, FromTheLeanestStateAGameTakesALevelIsMade)
{
  for (int word = 1; word < RANDOM_STATE_WORDS; word += 3) {
    for (int32_t low : {1, 2, 3}) {
      SCOPED_TRACE("word " + std::to_string(word) + " " + std::to_string(low));
      random_state_t r = lean_random_state(word, low);
      ASSERT_TRUE(random_state_goes_on(&r));
      random_use(&r);
      OwnedLevel level;
      gen_random_dungeon(&level.d);
      EXPECT_EQ(broken_invariant(level.d), "");
      srand(1); /* off r, which goes away */
    }
  }
}

} // namespace
