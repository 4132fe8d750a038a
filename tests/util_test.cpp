/*
 * The shared helpers: the random draws (fed chosen generator values through
 * a scripted rand), the generator's state a game keeps, sign, min and max,
 * the characteristic test and the release of a level's lists.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "dungeon.h"
#include "rand_script.h"

namespace {

TEST(Util, RandrangeTakesTheRemainderOfOneDraw)
{
  struct Row {
    const char *name;
    int32_t lo, hi;
    int r;
    int32_t expected;
  };
  const Row rows[] = {
      {"one value still draws", 5, 5, 123456, 5},
      {"even value gives the low end", 1, 2, 4, 1},
      {"odd value gives the high end", 1, 2, 7, 2},
      {"largest value, remainder not rescaled", 0, 9, 2147483647, 7},
      {"remainder wraps past the top", 6, 12, 7, 6},
      {"negative bounds", -3, 3, 10, 0},
      {"full 32-bit span does not overflow", INT32_MIN, INT32_MAX, 5, INT32_MIN + 5},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    RandScript script({row.r, 99});
    EXPECT_EQ(randrange(row.lo, row.hi), row.expected);
    EXPECT_EQ(script.left(), 1u) << "exactly one value is drawn";
  }
}

TEST(Util, RandchanceComparesAgainstTheRemainderOfOneDraw)
{
  struct Row {
    const char *name;
    double prob;
    int r;
    int32_t expected;
  };
  const Row rows[] = {
      {"half, at the threshold", 0.5, 1073741823, 1},
      {"half, just above the threshold", 0.5, 1073741824, 0},
      {"half, largest value wraps to remainder 0", 0.5, 2147483647, 1},
      {"half, one below the largest value", 0.5, 2147483646, 0},
      {"never, even on remainder 0", 0.0, 0, 0},
      {"always, even on the largest remainder", 1.0, 2147483646, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    RandScript script({row.r, 99});
    EXPECT_EQ(randchance(row.prob), row.expected);
    EXPECT_EQ(script.left(), 1u) << "exactly one value is drawn";
  }
}

TEST(Util, SignMinAndMax)
{
  EXPECT_EQ(sign(-7), -1);
  EXPECT_EQ(sign(0), 0);
  EXPECT_EQ(sign(3), 1);
  EXPECT_EQ(sign(INT32_MIN), -1);
  EXPECT_EQ(sign(INT32_MAX), 1);

  EXPECT_EQ(min(3, -4), -4);
  EXPECT_EQ(max(3, -4), 3);
  EXPECT_DOUBLE_EQ(min(3, 2.5), 2.5) << "mixed types compare in the wider type";
  EXPECT_EQ(max(static_cast<uint8_t>(200), 300), 300) << "a byte is not truncated to";

  int a = 1;
  int b = 10;
  EXPECT_EQ(min(a++, b++), 1);
  EXPECT_EQ(max(a++, b++), 11);
  EXPECT_EQ(a, 3) << "each operand is evaluated once";
  EXPECT_EQ(b, 12);
}

TEST(Util, HasCharacteristicMasksTheNamedBit)
{
  monster_t m = {.characteristics = NPC_TUNNEL | NPC_ERRATIC, .last_seen = {.x = 0, .y = 0}};
  character_t monster = {};
  monster.monster = &m;
  EXPECT_EQ(has_characteristic(&monster, TUNNEL), 4u) << "the bit's own value, not 1";
  EXPECT_EQ(has_characteristic(&monster, ERRATIC), 8u);
  EXPECT_EQ(has_characteristic(&monster, SMART), 0u);
  EXPECT_EQ(has_characteristic(&monster, TELE), 0u);

  /* The player's monster pointer is null: reading it would crash. */
  pc_t pc = {};
  character_t player = {};
  player.player = &pc;
  EXPECT_EQ(has_characteristic(&player, TUNNEL), 0u);
}

TEST(Util, FreeDungeonKeepsTheCounts)
{
  dungeon_t d = {};
  d.room_count = 3;
  d.room_list = static_cast<room_t *>(calloc(3, sizeof(room_t)));
  d.upstair_count = 1;
  d.upstair_list = static_cast<position_t *>(calloc(1, sizeof(position_t)));
  d.downstair_count = 2;
  d.downstair_list = static_cast<position_t *>(calloc(2, sizeof(position_t)));
  free_dungeon(&d);
  EXPECT_EQ(d.room_count, 3);
  EXPECT_EQ(d.upstair_count, 1);
  EXPECT_EQ(d.downstair_count, 2);
}

} // namespace

namespace {

/* n draws of rand() as the C library gives them. */
std::vector<int> draws(size_t n)
{
  std::vector<int> values(n);
  for (int &v : values)
    v = library_rand();
  return values;
}

} // namespace

TEST(RandomState, ASeededStateGivesTheSeriesSrandGives)
{
  for (uint32_t seed : {0u, 1u, 2027u, 0x80000000u, UINT32_MAX}) {
    SCOPED_TRACE(seed);
    srand(seed);
    const std::vector<int> want = draws(1000);
    random_state_t r;
    random_seed(&r, seed);
    EXPECT_EQ(draws(1000), want);
    random_release(&r);
  }
}

TEST(RandomState, AStateCopiedOutAndBackGoesOnWhereItStood)
{
  /* 37 draws leave the place in the table away from where a seed puts it,
   * so a first word not brought up to date would show. */
  random_state_t r;
  random_seed(&r, 5);
  draws(37);
  random_use(&r);
  const random_state_t kept = r;
  const std::vector<int> want = draws(200);

  random_state_t back = kept;
  random_use(&back);
  EXPECT_EQ(draws(200), want);
  random_release(&back);
  random_release(&r);

  /* Two states each draw their own series, turn about. */
  random_state_t a;
  random_state_t b;
  random_seed(&a, 7);
  const std::vector<int> a_alone = draws(20);
  random_seed(&b, 8);
  const std::vector<int> b_alone = draws(20);
  random_seed(&a, 7);
  random_seed(&b, 8);
  std::vector<int> a_turns;
  std::vector<int> b_turns;
  for (int i = 0; i < 20; i++) {
    random_use(&a);
    a_turns.push_back(library_rand());
    random_use(&b);
    b_turns.push_back(library_rand());
  }
  EXPECT_EQ(a_turns, a_alone);
  EXPECT_EQ(b_turns, b_alone);
  random_release(&a);
  random_release(&b);
}

TEST(RandomState, AdoptingAndReleasingKeepTheSeriesUnbroken)
{
  srand(11);
  const std::vector<int> want = draws(60);
  srand(11);
  std::vector<int> got = draws(20);
  random_state_t r;
  random_adopt(&r); /* a game set up by hand takes the series on */
  for (int v : draws(20))
    got.push_back(v);
  random_release(&r); /* and gives it back when it ends */
  for (int v : draws(20))
    got.push_back(v);
  EXPECT_EQ(got, want);
}

TEST(RandomState, OnlyAFirstWordTheLibraryCanGoOnFromIsWhole)
{
  struct Row {
    const char *name;
    int32_t first;
    bool whole;
  } rows[] = {
      {"the table's first place", 3, true},        {"its last place", 5 * 30 + 3, true},
      {"past the table", 5 * 31 + 3, false},       {"another kind of generator", 5 * 14 + 4, false},
      {"the simplest kind, with no table", 0, false}, {"negative", -2, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    random_state_t s = {};
    s.words[0] = r.first;
    EXPECT_EQ(random_state_is_whole(&s), r.whole);
  }
}

/* A table the library would draw only even values from, for good, is
 * refused; one word with a low bit set is enough to go on, and the state
 * of every seed and of every draw after it goes on. */
TEST(RandomState, OnlyATableThatGivesEveryValueGoesOn)
{
  random_state_t s;
  random_seed(&s, 11);
  const random_state_t seeded = s;
  struct Row {
    const char *name;
    uint32_t fill;
    int odd_word; /* a word set to 2 when not 0 */
    bool goes_on;
  } rows[] = {
      {"all zeros", 0, 0, false},
      {"all 0x80000000", 0x80000000u, 0, false},
      {"all multiples of 4", 0xfffffffcu, 0, false},
      {"zeros but one word of 2", 0, 31, true},
      {"the seed's own", 1, 0, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    s = seeded;
    for (int i = 1; i < RANDOM_STATE_WORDS && r.fill != 1; i++)
      s.words[i] = static_cast<int32_t>(r.fill);
    if (r.odd_word)
      s.words[r.odd_word] = 2;
    EXPECT_EQ(random_state_goes_on(&s), r.goes_on);
  }
  s = seeded;
  s.words[0] = 5 * 31 + 3;
  EXPECT_FALSE(random_state_goes_on(&s)) << "not whole";
  for (uint32_t seed : {0u, 1u, 2u, 4u, 0x7fffffffu, 0x80000000u, 0xfffffffcu, 0xffffffffu}) {
    SCOPED_TRACE(seed);
    random_seed(&s, seed);
    for (int draw = 0; draw < 200; draw++) {
      random_use(&s); /* whole again */
      ASSERT_TRUE(random_state_goes_on(&s)) << "after " << draw << " draws";
      rand();
    }
  }
  random_release(&s);
}
