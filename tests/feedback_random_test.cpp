/*
 * The feedback generator against the C library's own, on this system: the
 * same values from the same seeds, for every kind of state, and the same
 * state words after the same draws, so that a state either one left the
 * other goes on from.
 */
#include "feedback_random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

/* Seeds at the edges: 0 (taken as 1), the smallest seed whose first word
 * is negative as a 32-bit number, and the largest. */
const uint32_t SEEDS[] = {0, 1, 2027, 2147483648u, 4294967295u};

/* The states both generators drew from before a test, taken up again
 * after it: a test's states live on its stack. */
struct KeepStates {
  alignas(4) char theirs[128];
  alignas(4) char ours[128];
  char *before_theirs = initstate(1, theirs, sizeof theirs);
  char *before_ours = feedback_initstate(1, ours, sizeof ours);
  ~KeepStates()
  {
    setstate(before_theirs);
    feedback_setstate(before_ours);
  }
};

TEST(FeedbackRandom, TheFirstMillionValuesAreTheLibrarys)
{
  static constexpr int VALUES = 1000000;
  for (const uint32_t seed : SEEDS) {
    SCOPED_TRACE(seed);
    srand(seed);
    feedback_seed(seed);
    int differ_at = -1;
    for (int i = 0; i < VALUES && differ_at < 0; i++) {
      if (feedback_next() != rand())
        differ_at = i;
    }
    EXPECT_EQ(differ_at, -1);
  }
}

/* A state of size bytes, seeded by both, drawn from and left for another:
 * equal values, and equal words once left, at every size the kinds begin
 * at and between them. */
TEST(FeedbackRandom, EveryKindOfStateDrawsAndIsLeftAsTheLibrarysIs)
{
  const size_t sizes[] = {8, 31, 32, 64, 100, 128, 256, 300};
  alignas(4) char theirs[300];
  alignas(4) char ours[300];
  KeepStates aside;
  for (const size_t size : sizes) {
    for (const uint32_t seed : SEEDS) {
      SCOPED_TRACE(testing::Message() << size << " bytes, seed " << seed);
      memset(theirs, 0, sizeof theirs);
      memset(ours, 0, sizeof ours);
      initstate(seed, theirs, size);
      feedback_initstate(seed, ours, size);
      EXPECT_EQ(memcmp(theirs, ours, size), 0) << "as seeded";
      /* 1000 draws, then 7 more after leaving and taking the state up
       * again, so the place the first word keeps is where a draw stopped. */
      for (int i = 0; i < 1000; i++)
        ASSERT_EQ(feedback_next(), static_cast<int32_t>(random())) << i;
      setstate(aside.theirs);
      feedback_setstate(aside.ours);
      EXPECT_EQ(memcmp(theirs, ours, size), 0) << "as left";
      setstate(theirs);
      feedback_setstate(ours);
      for (int i = 0; i < 7; i++)
        EXPECT_EQ(feedback_next(), static_cast<int32_t>(random()));
    }
  }
}

TEST(FeedbackRandom, ReseedingAndSwitchingGoOnTheLibrarysWay)
{
  /* The states outlive kept, which leaves the last of them on its way out. */
  alignas(4) char a_theirs[128], a_ours[128], b_theirs[64], b_ours[64];
  KeepStates kept;
  EXPECT_EQ(initstate(5, a_theirs, 7), nullptr) << "the library refuses under 8 bytes";
  EXPECT_EQ(feedback_initstate(5, a_ours, 7), nullptr);
  initstate(5, a_theirs, sizeof a_theirs);
  feedback_initstate(5, a_ours, sizeof a_ours);
  initstate(9, b_theirs, sizeof b_theirs);
  feedback_initstate(9, b_ours, sizeof b_ours);
  /* srand seeds the state in use, whatever its kind; setstate hands back
   * the state left; draws alternate between the two states. */
  srandom(77);
  feedback_seed(77);
  for (int round = 0; round < 50; round++) {
    EXPECT_EQ(feedback_next(), static_cast<int32_t>(random()));
    char *left_theirs = setstate(round % 2 ? b_theirs : a_theirs);
    char *left_ours = feedback_setstate(round % 2 ? b_ours : a_ours);
    EXPECT_EQ(left_ours, round % 2 ? a_ours : b_ours) << round;
    EXPECT_EQ(left_theirs, round % 2 ? a_theirs : b_theirs) << round;
  }
  EXPECT_EQ(memcmp(a_theirs, a_ours, sizeof a_ours), 0);
  EXPECT_EQ(memcmp(b_theirs, b_ours, sizeof b_ours), 0);
  /* A first word that names no place in the table is refused. */
  int32_t damaged[32] = {5 * 31 + 3};
  EXPECT_EQ(feedback_setstate(reinterpret_cast<char *>(damaged)), nullptr);
}

} // namespace
