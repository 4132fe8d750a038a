/*
 * The shared helpers: the random draws (fed chosen generator values through
 * a scripted rand), sign, min and max, the characteristic test and the
 * release of a level's lists.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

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
