/*
 * Monster movement on small hand-made levels. Draws are counted by seeding
 * rand, making the call, and finding the next rand value in the sequence of
 * that seed.
 */
#include "movement_logic.h"
#include "lean_random.h"
#include "test_level.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

position_t at(int x, int y)
{
  return position_t{.x = static_cast<uint8_t>(x), .y = static_cast<uint8_t>(y)};
}

std::string show(position_t p)
{
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

/* A level of rock inside the border ring; nobody in sight. */
struct Level {
  dungeon_t d{};

  explicit Level(uint8_t inside = ROCK) { fill_hardness(d, inside); }

  Level &open(int x0, int y0, int x1, int y1)
  {
    open_cells(d, x0, y0, x1, y1);
    return *this;
  }
};

/* A monster record and its character; not copyable, since one points at
 * the other. */
struct Monster {
  monster_t m{};
  character_t c{};

  Monster(uint32_t bits, position_t pos, position_t last_seen)
  {
    m.characteristics = bits;
    m.last_seen = last_seen;
    c.monster = &m;
    c.pos = pos;
  }
  Monster(const Monster &) = delete;
  Monster &operator=(const Monster &) = delete;
};

/* The number of draws made since srand(seed), told by the next value. */
int draws_since(unsigned seed, int next_value)
{
  srand(seed);
  for (int k = 0; k < 100000; k++) {
    if (rand() == next_value) {
      return k;
    }
  }
  return -1;
}

struct Outcome {
  position_t cell;
  int draws;
};

Outcome move_seeded(dungeon_t &d, character_t &c, unsigned seed)
{
  srand(seed);
  const position_t cell = monster_move(&d, &c);
  const int next = rand();
  return Outcome{cell, draws_since(seed, next)};
}

/* The first seed whose first randchance(0.5) gives fires. */
unsigned seed_where_chance(bool fires)
{
  for (unsigned seed = 1;; seed++) {
    srand(seed);
    if ((randchance(0.5) == 1) == fires) {
      return seed;
    }
  }
}

/* A random step replayed from the raw draws of seed, after skip draws: a
 * column in [x0, x1] then a row in [y0, y1], again until the cell is not
 * from and, with floor_only, is open floor. */
Outcome replay_step(const dungeon_t &d, unsigned seed, int skip, position_t from, int x0, int x1,
                    int y0, int y1, bool floor_only)
{
  srand(seed);
  for (int k = 0; k < skip; k++) {
    rand();
  }
  int draws = skip;
  for (;;) {
    const int x = x0 + rand() % (x1 - x0 + 1);
    const int y = y0 + rand() % (y1 - y0 + 1);
    draws += 2;
    const bool own = x == from.x && y == from.y;
    if (!own && (!floor_only || d.hardness[y][x] == 0)) {
      return Outcome{at(x, y), draws};
    }
  }
}

void expect_cell(position_t got, position_t want)
{
  EXPECT_TRUE(got.x == want.x && got.y == want.y) << "got " << show(got) << ", want " << show(want);
}

const char *kind_name(uint32_t bits)
{
  static const char *const names[16] = {
      "dumb",         "smart",           "tele",           "smart tele",
      "tunnel",       "smart tunnel",    "tele tunnel",    "smart tele tunnel",
      "erratic",      "smart erratic",   "tele erratic",   "smart tele erratic",
      "tunnel errat", "smart tun errat", "tele tun errat", "all four"};
  return names[bits];
}

/*
 * Every kind, in and out of sight, over several seeds. Monster at (12, 10),
 * player at (16, 8), first last_seen (9, 13), open room with rock at
 * (11, 9). Hand-worked answers: smart toward the player (13, 10), the whole
 * column x = 13 being 3 away and the own row winning; smart toward (9, 13)
 * (11, 11), the only cell 2 away; dumb toward the player (13, 9). pc_sight
 * is set only at (or only off) the monster's cell, so reading it at another
 * cell, or as [x][y], shows.
 */
TEST(MonsterMove, EachKindInAndOutOfSight)
{
  const position_t pos = at(12, 10);
  const position_t player = at(16, 8);
  const position_t first_seen = at(9, 13);

  for (uint32_t bits = 0; bits < 16; bits++) {
    for (const bool in_sight : {false, true}) {
      for (unsigned seed = 1; seed <= 8; seed++) {
        SCOPED_TRACE(std::string(kind_name(bits)) + (in_sight ? ", in sight" : ", out of sight") +
                     ", seed " + std::to_string(seed));
        Level level(0);
        level.open(1, 1, 78, 19);
        level.d.hardness[9][11] = ROCK;
        level.d.player_pos = player;
        for (auto &row : level.d.pc_sight) {
          for (uint8_t &seen : row) {
            seen = in_sight ? 0 : 1;
          }
        }
        level.d.pc_sight[pos.y][pos.x] = in_sight ? 1 : 0;
        Monster mon(bits, pos, first_seen);

        const bool smart = bits & NPC_SMART;
        const bool tele = bits & NPC_TELE;
        const bool tunnel = bits & NPC_TUNNEL;
        const bool erratic = bits & NPC_ERRATIC;
        const bool knows_player = tele || in_sight;
        const position_t want_seen = knows_player ? player : smart ? first_seen : pos;

        srand(seed);
        const bool fires = erratic && randchance(0.5) == 1;
        const int chance_draws = erratic ? 1 : 0;
        Outcome want{};
        if (fires || (!smart && !knows_player)) {
          want = replay_step(level.d, seed, chance_draws, pos, 11, 13, 9, 11, !tunnel);
        } else if (smart) {
          want = Outcome{knows_player ? at(13, 10) : at(11, 11), chance_draws};
        } else {
          want = Outcome{at(13, 9), chance_draws};
        }

        const Outcome got = move_seeded(level.d, mon.c, seed);
        expect_cell(got.cell, want.cell);
        EXPECT_EQ(got.draws, want.draws);
        expect_cell(mon.m.last_seen, want_seen);
        expect_cell(mon.c.pos, pos);
      }
    }
  }
}

/* A dumb telepathic monster at (20, 10) steps straight at the player, rock
 * or not. */
TEST(MonsterMove, DumbStepsStraightAtTarget)
{
  struct Row {
    const char *name;
    position_t player;
    position_t want;
  };
  const Row rows[] = {
      {"two right, one up: diagonal", at(22, 9), at(21, 9)},
      {"same row", at(25, 10), at(21, 10)},
      {"far up and left", at(5, 2), at(19, 9)},
      {"straight down", at(20, 18), at(20, 11)},
      {"adjacent: the player's cell", at(19, 11), at(19, 11)},
      {"rock between: the rock cell", at(23, 10), at(21, 10)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Level level;
    level.open(20, 10, 20, 10).open(row.player.x, row.player.y, row.player.x, row.player.y);
    level.d.player_pos = row.player;
    Monster mon(NPC_TELE, at(20, 10), at(1, 1));
    expect_cell(monster_move(&level.d, &mon.c), row.want);
  }
}

/* A dumb monster out of sight steps at random each turn: every cell of its
 * window but its own shows up over many seeds, and nothing else, whether
 * it tunnels (on a level of rock) or not (on open floor). */
TEST(MonsterMove, RandomStepCoversItsWindowOnly)
{
  using Cells = std::set<std::pair<int, int>>;
  struct Row {
    const char *name;
    position_t pos;
    Cells want;
  };
  const Row rows[] = {
      {"interior",
       at(40, 10),
       {{39, 9}, {40, 9}, {41, 9}, {39, 10}, {41, 10}, {39, 11}, {40, 11}, {41, 11}}},
      {"column 1", at(1, 10), {{1, 9}, {2, 9}, {2, 10}, {1, 11}, {2, 11}}},
      {"row 19", at(40, 19), {{39, 18}, {40, 18}, {41, 18}, {39, 19}, {41, 19}}},
      {"corner (78, 1)", at(78, 1), {{77, 1}, {77, 2}, {78, 2}}},
      {"left border", at(0, 10), {{1, 9}, {1, 10}, {1, 11}}},
      {"top border", at(40, 0), {{39, 1}, {40, 1}, {41, 1}}},
      {"bottom-right border corner", at(79, 20), {{78, 19}}},
  };
  for (const Row &row : rows) {
    for (const bool tunnel : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (tunnel ? ", tunnelling" : ", on floor"));
      Level level(tunnel ? ROCK : 0);
      Cells got;
      for (unsigned seed = 1; seed <= 400; seed++) {
        Monster mon(tunnel ? NPC_TUNNEL : 0, row.pos, row.pos);
        srand(seed);
        const position_t p = monster_move(&level.d, &mon.c);
        got.insert({p.x, p.y});
      }
      EXPECT_EQ(got, row.want);
    }
  }
}

/* In rock with one open neighbour, a monster that does not tunnel always
 * takes it, and every rejected attempt still costs its two draws. */
TEST(MonsterMove, NonTunnellingStepKeepsToFloor)
{
  Level level;
  level.open(20, 10, 20, 10).open(21, 11, 21, 11).open(22, 10, 22, 10);
  for (unsigned seed = 1; seed <= 50; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Monster mon(0, at(20, 10), at(1, 1));
    const Outcome got = move_seeded(level.d, mon.c, seed);
    const Outcome want = replay_step(level.d, seed, 0, at(20, 10), 19, 21, 9, 11, true);
    expect_cell(got.cell, at(21, 11));
    EXPECT_EQ(got.draws, want.draws);
  }
}

/* With no open cell around it, a monster that does not tunnel stays when it
 * steps at random, and draws nothing for the step. */
TEST(MonsterMove, WalledInMonsterStays)
{
  struct Row {
    const char *name;
    position_t pos;
  };
  const Row rows[] = {
      {"in rock", at(20, 10)},
      {"in the top-left corner", at(1, 1)},
      {"on the border", at(0, 10)},
  };
  const unsigned fires = seed_where_chance(true);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Level level;
    level.open(row.pos.x, row.pos.y, row.pos.x, row.pos.y);

    Monster dumb(0, row.pos, at(1, 1));
    Outcome got = move_seeded(level.d, dumb.c, 7);
    expect_cell(got.cell, row.pos);
    EXPECT_EQ(got.draws, 0);

    Monster erratic(NPC_ERRATIC | NPC_SMART, row.pos, row.pos);
    got = move_seeded(level.d, erratic.c, fires);
    expect_cell(got.cell, row.pos);
    EXPECT_EQ(got.draws, 1);
  }
}

/* Off the grid, no kind reads a grid, draws or forgets: it stays. */
TEST(MonsterMove, OffGridMonsterStays)
{
  const position_t cells[] = {at(80, 10), at(10, 21), at(255, 255)};
  Level level(0);
  level.d.player_pos = at(5, 5);
  for (const position_t pos : cells) {
    for (uint32_t bits = 0; bits < 16; bits++) {
      SCOPED_TRACE(show(pos) + " " + kind_name(bits));
      Monster mon(bits, pos, at(3, 4));
      const Outcome got = move_seeded(level.d, mon.c, 1);
      expect_cell(got.cell, pos);
      EXPECT_EQ(got.draws, 0);
      expect_cell(mon.m.last_seen, at(3, 4));
    }
  }
}

/* The smart move on hand-made levels: a smart monster out of sight heads
 * for last_seen. Rock is 100 unless opened. */
TEST(MonsterMove, SmartMoveDescendsAndBreaksTies)
{
  struct Rect {
    int x0, y0, x1, y1;
  };
  struct Row {
    const char *name;
    std::vector<Rect> open;
    uint32_t bits;
    position_t pos;
    position_t target;
    position_t want;
  };
  const Rect room = {1, 1, 78, 19};
  /* A ring of floor round rock: (10, 10) is on its top side, 6 from
   * (10, 14) at the middle of its bottom side, its neighbours 5. */
  const std::vector<Rect> flat_ring = {
      {8, 10, 12, 10}, {8, 14, 12, 14}, {8, 10, 8, 14}, {12, 10, 12, 14}};
  /* The same ring on its side: (10, 10) on its left side, 6 from (14, 10),
   * the cells above and below it 5. */
  const std::vector<Rect> tall_ring = {
      {10, 8, 14, 8}, {10, 12, 14, 12}, {10, 8, 10, 12}, {14, 8, 14, 12}};
  /* A wall of rock at column 12 with a gap in row 19 only. */
  const std::vector<Rect> wall = {{1, 1, 11, 19}, {13, 1, 78, 19}, {12, 19, 12, 19}};
  const Row rows[] = {
      /* Column 11 is all 9 away; the own row wins though row 9 came first. */
      {"own row beats the row above", {room}, NPC_SMART, at(10, 10), at(20, 10), at(11, 10)},
      {"left and right tie: right", flat_ring, NPC_SMART, at(10, 10), at(10, 14), at(11, 10)},
      {"above and below tie: above", tall_ring, NPC_SMART, at(10, 10), at(14, 10), at(10, 9)},
      {"row above ties: leftmost", {room}, NPC_SMART, at(10, 15), at(10, 5), at(9, 14)},
      {"row below ties: leftmost", {room}, NPC_SMART, at(10, 5), at(10, 15), at(9, 6)},
      {"on its target: stays", {room}, NPC_SMART, at(10, 10), at(10, 10), at(10, 10)},
      {"all unreachable: right",
       {{10, 10, 10, 10}, {30, 5, 35, 8}},
       NPC_SMART,
       at(10, 10),
       at(32, 6),
       at(11, 10)},
      {"target on rock: right", {room}, NPC_SMART, at(10, 10), at(0, 0), at(11, 10)},
      {"target off the grid: right", {room}, NPC_SMART, at(10, 10), at(200, 3), at(11, 10)},
      {"tunnels through the wall", wall, NPC_SMART | NPC_TUNNEL, at(11, 10), at(13, 10),
       at(12, 10)},
      /* Round by the gap: (10, 11) and (11, 11) are both 17 away. */
      {"walks round the wall", wall, NPC_SMART, at(11, 10), at(13, 10), at(10, 11)},
      {"bottom-right border corner", {room}, NPC_SMART, at(79, 20), at(70, 15), at(78, 19)},
      {"top-left border corner", {room}, NPC_SMART, at(0, 0), at(5, 5), at(1, 1)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Level level;
    for (const Rect &r : row.open) {
      level.open(r.x0, r.y0, r.x1, r.y1);
    }
    level.d.player_pos = at(40, 10);
    Monster mon(row.bits, row.pos, row.target);
    const Outcome got = move_seeded(level.d, mon.c, 3);
    expect_cell(got.cell, row.want);
    EXPECT_EQ(got.draws, 0);
    expect_cell(mon.m.last_seen, row.target);
  }
}

} // namespace

namespace {

/* The leanest generator states a game takes: a table all zeros but for one
 * word with one of its two lowest bits set. From each, a random step finds
 * the one cell of its window it may take, however the window is cut by
 * the border: the redraw ends. */
TEST(MonsterMove, FromTheLeanestStateAGameTakesTheRedrawEnds)
{
  struct Window {
    const char *name;
    position_t pos;
    position_t only; /* the one open cell but its own */
  } windows[] = {
      {"top-left corner", at(1, 1), at(2, 2)},
      {"left column", at(1, 10), at(2, 10)},
      {"bottom row", at(40, 19), at(41, 18)},
      {"rock but one cell", at(20, 10), at(19, 9)},
  };
  for (int word = 1; word < RANDOM_STATE_WORDS; word += 5) {
    for (int32_t low : {1, 2, 3}) {
      random_state_t r = lean_random_state(word, low);
      ASSERT_TRUE(random_state_goes_on(&r));
      random_use(&r);
      for (const Window &w : windows) {
        SCOPED_TRACE(std::string(w.name) + ", word " + std::to_string(word) + " " +
                     std::to_string(low));
        Level level;
        level.open(w.pos.x, w.pos.y, w.pos.x, w.pos.y).open(w.only.x, w.only.y, w.only.x, w.only.y);
        for (uint32_t bits : {0u, static_cast<uint32_t>(NPC_TUNNEL)}) {
          Monster dumb(bits, w.pos, w.pos);
          const position_t got = monster_move(&level.d, &dumb.c);
          if (!bits)
            expect_cell(got, w.only);
        }
      }
      srand(1); /* off r, which goes away */
    }
  }
}

} // namespace
