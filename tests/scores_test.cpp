/*
 * The scores file: its lines read strictly, the table in the right order
 * with the right game marked, damaged lines skipped without costing the
 * others, games ending at once all kept, and a failed write leaving the
 * file as it was.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scores.h"
#include "temp_dir.h"

namespace {

// The text has 24 characters, so with its closing zero it takes 25 bytes of a record's date.
constexpr char DATE[] = "2025-03-04T21:07:42+0100";

score_t make(score_outcome_t outcome, uint32_t kills, uint32_t turns, uint32_t seed = 7)
{
  // The zeroed record leaves known false, so it is written in the older form of a line, which ends
  // after the depth. The function played sets the fields of the present form.
  score_t s = {};
  // The size of the array counts the closing zero, so the date is copied with its end.
  memcpy(s.date, DATE, sizeof DATE);
  s.seed = seed;
  s.outcome = outcome;
  s.kills = kills;
  s.turns = turns;
  // The first level is depth 1; a line with depth 0 is refused, so a record left at 0 would not
  // read back.
  s.depth = 1;
  return s;
}

/* A game of the present form: monsters asked for and placed, and reveal. */
score_t played(score_outcome_t outcome, uint32_t kills, uint32_t turns, uint32_t seed,
               uint32_t monsters, uint32_t placed, uint32_t depth = 1, bool reveal = false)
{
  score_t s = make(outcome, kills, turns, seed);
  s.depth = depth;
  // This is what makes the line carry the monsters asked for, those placed and reveal.
  s.known = true;
  s.monsters = monsters;
  s.placed = placed;
  s.reveal = reveal;
  return s;
}

std::string line_of(const score_t &s)
{
  char line[SCORE_LINE_SIZE];
  score_format(&s, line);
  // The formatted line comes without a newline, which the file needs and score_parse does not
  // take.
  return std::string(line) + "\n";
}

/* The seeds of the table's top games, best first: the seed names a game. */
std::vector<uint32_t> seeds_of(const score_table_t &t)
{
  std::vector<uint32_t> seeds;
  // Just the first shown entries are filled, so the rest of the table must not be read.
  for (uint32_t i = 0; i < t.shown; i++)
    seeds.push_back(t.top[i].seed);
  return seeds;
}

score_table_t read_table(const std::string &path)
{
  // The table is not set beforehand: the read has to fill it, for a missing file too.
  score_table_t t;
  char error[256] = "";
  EXPECT_TRUE(scores_read(path.c_str(), &t, error, sizeof error)) << error;
  return t;
}

TEST(ScoreLine, ReadsBackWhatItWrites)
{
  // The kills are the largest 32-bit number and the seed is above 2147483647, so a field read or
  // printed as a signed number would come out negative.
  score_t s = make(SCORE_LOST, 4294967295u, 123456, 4000000000u);
  // 0x0102 is 258, which one byte cannot hold.
  s.depth = 0x0102;
  const std::string line = line_of(s);
  EXPECT_EQ(line,
            std::string(DATE) + " seed 4000000000 lost kills 4294967295 turns 123456 depth 258\n");
  score_t back;
  // The newline is cut off, as the parser takes the line alone.
  ASSERT_TRUE(score_parse(line.substr(0, line.size() - 1).c_str(), &back));
  // Writing the parsed record out again compares all the fields of the line at once.
  EXPECT_EQ(line_of(back), line);
}

TEST(ScoreLine, TheMonstersAndRevealReadBackAndAnOlderLineStillReads)
{
  score_t s = played(SCORE_WON, 3, 40, 7, 0x0102, 4294967295u, 2, true);
  const std::string line = line_of(s);
  EXPECT_EQ(line, std::string(DATE) +
                      " seed 7 won kills 3 turns 40 depth 2 monsters 258 placed 4294967295 "
                      "reveal yes\n");
  score_t back;
  ASSERT_TRUE(score_parse(line.substr(0, line.size() - 1).c_str(), &back));
  EXPECT_TRUE(back.known);
  EXPECT_EQ(back.monsters, 258u);
  EXPECT_EQ(back.placed, 4294967295u);
  EXPECT_TRUE(back.reveal);
  EXPECT_EQ(line_of(back), line);

  const std::string older = std::string(DATE) + " seed 7 won kills 3 turns 40 depth 2";
  // The record still holds the newer line's fields here, so known being false afterwards shows
  // that the parser clears it and does not just leave it.
  ASSERT_TRUE(score_parse(older.c_str(), &back));
  EXPECT_FALSE(back.known);
  EXPECT_EQ(line_of(back), older + "\n") << "an older line is told as it was";

  // The good line is parsed first, so each bad one below, made from the same start, is refused for
  // its own fault.
  const std::string good = older + " monsters 10 placed 9 reveal no";
  ASSERT_TRUE(score_parse(good.c_str(), &back));
  EXPECT_FALSE(back.reveal);
  const std::pair<const char *, std::string> bad[] = {
      {"reveal neither yes nor no", older + " monsters 10 placed 9 reveal maybe"},
      {"reveal missing", older + " monsters 10 placed 9"},
      {"placed missing", older + " monsters 10 reveal no"},
      {"placed before monsters", older + " placed 9 monsters 10 reveal no"},
      {"trailing space", good + " "},
      {"extra field", good + " 1"},
  };
  for (const auto &[name, line_text] : bad) {
    SCOPED_TRACE(name);
    // The record begins with 99 as its seed; a parser that stored fields before it had checked the
    // whole line would leave 7 there.
    score_t probe = make(SCORE_QUIT, 99, 99, 99);
    EXPECT_FALSE(score_parse(line_text.c_str(), &probe));
    EXPECT_EQ(probe.seed, 99u);
  }
}

TEST(ScorePoints, KillsCountUpToAFullLevelAndAWinOutscoresTheLossesAsDeep)
{
  /* Worked by hand: a kill is worth the root of ten times the monsters a
   * level held, at most 20 of them, rounded down; kills count up to those
   * monsters for each level of the depth; 50 for each level below the
   * first; a win 300 for each level of its depth. */
  struct Row {
    const char *name;
    score_t s;
    uint64_t points;
  };
  // Lost at depth 3 with 10 monsters: a kill is the root of 100, 10, so 4 kills give 40 and two
  // levels below the first 100, together 140. With 35 kills just 3 * 10 = 30 count, so 300 + 100 =
  // 400. Won at depth 11: 250 for the kills, 500 for ten levels down and 3300 for the win make
  // 4050.
  const Row rows[] = {
      {"a default game won on the first level", played(SCORE_WON, 10, 300, 1, 10, 10), 400},
      {"lost at depth 3", played(SCORE_LOST, 4, 300, 1, 10, 10, 3), 140},
      {"one monster, won", played(SCORE_WON, 1, 20, 1, 1, 1), 303},
      {"40 monsters: a kill is worth a full level's 14", played(SCORE_LOST, 2, 20, 1, 40, 40), 28},
      {"9 monsters: the root of 90 is 9", played(SCORE_LOST, 1, 20, 1, 9, 9), 9},
      {"11 monsters: the root of 110 is 10", played(SCORE_LOST, 1, 20, 1, 11, 11), 10},
      {"fewer placed than asked: those placed", played(SCORE_LOST, 1, 20, 1, 15, 12), 10},
      {"more kills than the levels held count as those", played(SCORE_LOST, 35, 90, 1, 10, 10, 3),
       400},
      {"a thousand monsters, most fallen to each other", played(SCORE_LOST, 15, 135, 1, 1000, 700),
       210},
      {"won at depth 11 with 25 kills", played(SCORE_WON, 25, 616, 15, 10, 10, 11), 4050},
      {"no monster at all", played(SCORE_WON, 0, 0, 1, 0, 0), 300},
      {"an older line: 10 monsters", make(SCORE_LOST, 2, 20), 20},
      {"an older line won without a kill held none", make(SCORE_WON, 0, 0), 300},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(score_points(&r.s), r.points);
  }
  /* A win with no kill at all beats the best loss as deep or less, of any
   * number of monsters. */
  for (uint32_t depth = 1; depth <= 30; depth++) {
    // The closest case is 20 monsters or more: the loss gets at most 20 * 14 = 280 for each level,
    // the win 300, and the 50 for each level below the first are the same for both. At depth 1
    // that is 300 against 280, and the gap grows by 20 a level.
    for (uint32_t monsters : {1u, 10u, 20u, 1000u}) {
      const score_t won = played(SCORE_WON, 0, 10, 1, 1, 1, depth);
      // So many kills reach the most that can count at each depth here, which makes this the best
      // loss there is.
      const score_t lost = played(SCORE_LOST, 100000, 10, 1, monsters, monsters, depth);
      EXPECT_GT(score_points(&won), score_points(&lost)) << depth << " deep, " << monsters;
      // The ranking has to agree with the points, though it also weighs other things, such as
      // reveal.
      EXPECT_TRUE(score_beats(&won, &lost));
    }
  }
}

TEST(ScoreTable, NoGameOfNothingRevealedOrQuitAtOnceOutranksARealOne)
{
  /* Each game's seed is its place in the expected table; the games that
   * do not count tie at 0 and keep the order they ended in. */
  const score_t games[] = {
      played(SCORE_WON, 0, 0, 7, 0, 0),               /* --monsters 0: won at once */
      played(SCORE_WON, 10, 100, 6, 10, 10, 1, true), /* revealed: 400 points, after the rest */
      played(SCORE_QUIT, 0, 0, 8, 10, 10),            /* quit at turn 0 */
      played(SCORE_LOST, 0, 3, 5, 10, 10),            /* real, if nothing killed */
      played(SCORE_LOST, 6, 90, 2, 10, 10, 3),        /* 6 kills and two levels down: 160 */
      make(SCORE_WON, 8, 312, 3),                     /* older line, 10 monsters: 380 */
      played(SCORE_WON, 10, 400, 1, 10, 10),          /* 400 */
      played(SCORE_WON, 1, 12, 4, 1, 1),              /* one monster: 303 */
      make(SCORE_WON, 0, 0, 9),                       /* older line of a game of nothing: 300 */
  };
  TempDir dir;
  std::string text;
  for (const score_t &g : games)
    text += line_of(g);
  const score_table_t t = read_table(dir.write("scores", text));
  // First come the games that count, with 400, 380, 303, 160 and 0 points. The revealed game
  // follows, as its 400 points do not lift it above the game with none. Last are the games over at
  // turn 0: the two wins in the order they were written, then the one that was quit.
  EXPECT_EQ(seeds_of(t), (std::vector<uint32_t>{1, 3, 4, 2, 5, 6, 7, 9, 8}));
  EXPECT_EQ(t.damaged, 0u);
}

TEST(ScoreLine, RefusesAnythingElse)
{
  const std::string good = std::string(DATE) + " seed 7 won kills 3 turns 40 depth 2";
  score_t probe;
  // If the plain line were refused, the rows below would prove nothing.
  ASSERT_TRUE(score_parse(good.c_str(), &probe));
  struct Row {
    const char *name;
    // Each line differs from the good one in one place, so it tests one rule. 4294967296 is one
    // more than 32 bits can hold and must be refused, not wrapped to 0.
    std::string line;
  } rows[] = {
      {"empty", ""},
      {"trailing space", good + " "},
      {"double space", std::string(DATE) + " seed  7 won kills 3 turns 40 depth 2"},
      {"extra field", good + " 9"},
      {"field missing", std::string(DATE) + " seed 7 won kills 3 turns 40"},
      {"labels swapped", std::string(DATE) + " seed 7 won turns 40 kills 3 depth 2"},
      {"unknown outcome", std::string(DATE) + " seed 7 saved kills 3 turns 40 depth 2"},
      {"depth 0", std::string(DATE) + " seed 7 won kills 3 turns 40 depth 0"},
      {"number past 32 bits", std::string(DATE) + " seed 4294967296 won kills 3 turns 40 depth 2"},
      {"signed number", std::string(DATE) + " seed -7 won kills 3 turns 40 depth 2"},
      {"month 13", "2025-13-04T21:07:42+0100 seed 7 won kills 3 turns 40 depth 2"},
      {"hour 24", "2025-03-04T24:07:42+0100 seed 7 won kills 3 turns 40 depth 2"},
      {"no offset", "2025-03-04T21:07:42 seed 7 won kills 3 turns 40 depth 2"},
      {"letter in date", "2025-03-04T21:0x:42+0100 seed 7 won kills 3 turns 40 depth 2"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    score_t s = make(SCORE_QUIT, 99, 99, 99);
    EXPECT_FALSE(score_parse(r.line.c_str(), &s));
    EXPECT_EQ(s.seed, 99u) << "a refused line leaves the record alone";
  }
}

TEST(ScoreLine, TheDateIsLocalTimeWithItsOffset)
{
  struct Row {
    // In TZ the sign is turned round: XYZ-5:30 lies 5 hours 30 minutes east of UTC, and is written
    // as +0530 in the date.
    const char *zone;
    const char *date;
  } rows[] = {{"UTC0", "1971-01-01T13:05:09+0000"}, {"XYZ-5:30", "1971-01-01T18:35:09+0530"}};
  const char *old = getenv("TZ");
  // The value is copied at once, because setenv may change or free the text that getenv pointed
  // to. Afterwards old serves just to tell whether there was a value.
  const std::string kept = old ? old : "";
  for (const Row &r : rows) {
    SCOPED_TRACE(r.zone);
    setenv("TZ", r.zone, 1);
    // The C library keeps the zone it read last, so it is told to read the changed variable.
    tzset();
    score_t s = make(SCORE_WON, 1, 1);
    // 365 days and 13:05:09 make 31583109 seconds. The second zone adds 5:30, which gives 18:35:09
    // on the same day.
    score_set_date(&s, 86400 * 365 + 3600 * 13 + 60 * 5 + 9); /* 1971-01-01 13:05:09 UTC */
    EXPECT_STREQ(s.date, r.date);
  }
  if (old)
    setenv("TZ", kept.c_str(), 1);
  else
    unsetenv("TZ");
  // The zone belongs to the whole process, so it is put back for the tests that follow.
  tzset();
}

TEST(ScoreTable, RanksByPointsThenFewerTurnsAndTiesByAge)
{
  /* Each game's seed is its place in the expected table; older lines,
   * each taken as 10 monsters, so a kill is worth 10 and a win 300. */
  const score_t games[] = {
      make(SCORE_LOST, 9, 10, 5),   /* 90 */
      make(SCORE_WON, 2, 500, 2),   /* 320 */
      make(SCORE_QUIT, 9, 5, 4),    /* 90, fewer turns */
      make(SCORE_LOST, 13, 300, 3), /* 100: a level's 10 kills at most */
      make(SCORE_WON, 4, 200, 1),   /* 340 */
      make(SCORE_QUIT, 9, 10, 6),   /* equals seed 5 and came later */
      make(SCORE_LOST, 0, 1, 7),    /* nothing killed */
  };
  TempDir dir;
  std::string text;
  for (const score_t &g : games)
    text += line_of(g);
  const score_table_t t = read_table(dir.write("scores", text));
  // Seeds 4, 5 and 6 all have 90 points. Seed 4 took 5 turns and goes first; the other two took 10
  // each and keep the order of their lines. That one was quit and another lost makes no
  // difference.
  EXPECT_EQ(seeds_of(t), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(t.games, 7u);
  EXPECT_EQ(t.damaged, 0u);
  // Nothing was added in a plain read, so no game is marked.
  EXPECT_EQ(t.marked, -1);
}

TEST(ScoreTable, KeepsTheBestTenOfMany)
{
  /* Turns 30 down to 1: the best ten are the last ten written. */
  TempDir dir;
  std::string text;
  // The loop ends when turns reaches 0, before the unsigned number could wrap round.
  for (uint32_t turns = 30; turns >= 1; turns--)
    text += line_of(make(SCORE_WON, 5, turns, turns));
  const score_table_t t = read_table(dir.write("scores", text));
  // All have 350 points, so the turns decide. Each game beats those before it, so the table has to
  // let go of entries it already held.
  EXPECT_EQ(seeds_of(t), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // The count covers the whole file, not just the ten kept.
  EXPECT_EQ(t.games, 30u);
}

TEST(ScoreTable, MarksTheGameJustAddedWhereverItRanks)
{
  struct Row {
    const char *name;
    score_t own;
    // This is the place in the table counted from 0, or -1 when the game is not among the ten.
    int32_t marked;
    // The rank counts from 1 over all the games, so it is known even for a game the table does not
    // show.
    uint64_t rank;
  } rows[] = {
      {"best of all", make(SCORE_WON, 50, 1, 100), 0, 1},
      /* Equal to the game of seed 3, which ended first and so ranks first. */
      {"ties an older game", make(SCORE_WON, 5, 3, 100), 3, 4},
      {"last of the ten", make(SCORE_WON, 5, 9, 100), 9, 10},
      {"just out of the ten", make(SCORE_WON, 5, 10, 100), -1, 11},
      {"far down", make(SCORE_LOST, 0, 9999, 100), -1, 13},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // Adding changes the file, so each row gets a folder and a file of its own.
    TempDir dir;
    std::string text;
    // The twelve older games have 350 points each and rank by turns, seed 1 first. A new one with
    // the same points and 10 turns falls behind seed 10, at rank 11; one with 9 turns falls behind
    // seed 9, at rank 10.
    for (uint32_t turns = 1; turns <= 12; turns++)
      text += line_of(make(SCORE_WON, 5, turns, turns));
    const std::string path = dir.write("scores", text);
    score_table_t t;
    char error[256] = "";
    ASSERT_TRUE(scores_add(path.c_str(), &r.own, &t, error, sizeof error)) << error;
    EXPECT_EQ(t.marked, r.marked);
    EXPECT_EQ(t.own_rank, r.rank);
    EXPECT_EQ(t.games, 13u);
    // A mark of -1 is no index, so the entry is looked up only when there is one.
    if (r.marked >= 0) {
      EXPECT_EQ(t.top[r.marked].seed, 100u);
    }
    // The old text must still be there, byte for byte, with the new line after it: adding does not
    // sort or rewrite the file.
    EXPECT_EQ(read_text(path), text + line_of(r.own));
  }
}

TEST(ScoreTable, TheMarkFallsOnTheNewLineNotAnIdenticalOldOne)
{
  TempDir dir;
  // Both lines are the same to the byte, so the mark cannot be found by comparing contents. The
  // older one ranks first, which leaves the second place to the new one.
  const score_t same = make(SCORE_WON, 3, 30, 8);
  const std::string path = dir.write("scores", line_of(same));
  score_table_t t;
  char error[256] = "";
  ASSERT_TRUE(scores_add(path.c_str(), &same, &t, error, sizeof error)) << error;
  EXPECT_EQ(t.shown, 2u);
  EXPECT_EQ(t.marked, 1);
  EXPECT_EQ(t.own_rank, 2u);
}

TEST(ScoreTable, SkipsDamagedLinesAndKeepsTheRest)
{
  TempDir dir;
  const std::string text = line_of(make(SCORE_WON, 1, 9, 1)) + "garbage\n" +
                           line_of(make(SCORE_WON, 2, 9, 2)) + std::string("a\0b\n", 4) +
                           std::string(SCORE_LINE_SIZE + 10, 'x') + "\n" +
                           line_of(make(SCORE_WON, 3, 9, 3)) + "\n" +
                           line_of(make(SCORE_WON, 4, 9, 4)).substr(0, 50); /* cut short */
  const std::string path = dir.write("scores", text);
  score_table_t t = read_table(path);
  EXPECT_EQ(seeds_of(t), (std::vector<uint32_t>{3, 2, 1}));
  // The empty line and the unfinished last one count as damaged too.
  EXPECT_EQ(t.damaged, 5u);
  EXPECT_EQ(t.first_damaged, 2u);

  char warning[512] = "";
  FILE *err = fmemopen(warning, sizeof warning, "w");
  scores_warn(err, path.c_str(), &t);
  // The stream must be closed before the buffer is read, or the warning may still be held back in
  // it.
  fclose(err);
  EXPECT_EQ(std::string(warning),
            "Warning: " + path + " has 5 damaged lines (the first is line 2), skipped\n");

  /* A new game closes the cut line, which stays damaged, and keeps its own whole. */
  const score_t own = make(SCORE_WON, 9, 9, 9);
  char error[256] = "";
  ASSERT_TRUE(scores_add(path.c_str(), &own, &t, error, sizeof error)) << error;
  EXPECT_EQ(seeds_of(t), (std::vector<uint32_t>{9, 3, 2, 1}));
  EXPECT_EQ(t.marked, 0);
  // The new line was not joined to the cut one, which would have made a single damaged line of
  // both and lost the game just played.
  EXPECT_EQ(t.damaged, 5u);
  // The cut line is first ended with " (cut short)" and a newline, so the new line starts on its
  // own; the text before it is not changed.
  EXPECT_EQ(read_text(path), text + " (cut short)\n" + line_of(own));
}

TEST(ScoreTable, MissingFileIsAnEmptyTableAndAddingMakesTheDirectory)
{
  TempDir dir;
  const std::string path = dir.save_dir() + "/scores";
  // A missing file is no failure: read_table checks that the read succeeds.
  const score_table_t empty = read_table(path);
  EXPECT_EQ(empty.games, 0u);
  EXPECT_EQ(empty.shown, 0u);

  const score_t own = make(SCORE_QUIT, 0, 3);
  score_table_t t;
  char error[256] = "";
  // Neither the folder nor the file is there yet, so the add must make both.
  ASSERT_TRUE(scores_add(path.c_str(), &own, &t, error, sizeof error)) << error;
  EXPECT_EQ(read_text(path), line_of(own));
  EXPECT_EQ(t.marked, 0);
}

/* The check before play says what the end of the game will find: a
 * scores file it can add its line to, or one it cannot, told up front. */
TEST(ScoreFile, TheCheckBeforePlayFindsWhatTheEndWill)
{
  const struct {
    const char *name;
    // The targets are relative and so start from the save folder that holds the link.
    const char *link; /* what the scores file is a link to, or null for none */
    // This is the answer expected both from the check and from the add after it.
    bool kept;
    const char *error; /* "<dir>" stands for the folder of the test */
  } rows[] = {
      {"missing, in a folder to be made", nullptr, true, ""},
      {"a link to a file missing in a folder that is there", "elsewhere/scores", true, ""},
      {"a link to a link to a file missing", "twice", true, ""},
      {"a link into a folder that is not there", "gone/scores", false,
       "Cannot make the scores file <dir>/.qovarn/scores, a link to <dir>/.qovarn/gone/scores: No "
       "such file or directory"},
      {"a link to itself", "scores", false,
       "Cannot open the scores file <dir>/.qovarn/scores: Too many levels of symbolic links"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string path = dir.save_dir() + "/scores";
    // Without a link the save folder itself is left missing. With one, the folder, "elsewhere" and
    // the link "twice" are made in each row, while "gone" never is.
    if (row.link) {
      ASSERT_EQ(mkdir(dir.save_dir().c_str(), 0700), 0);
      ASSERT_EQ(mkdir((dir.save_dir() + "/elsewhere").c_str(), 0700), 0);
      ASSERT_EQ(symlink("elsewhere/scores", (dir.save_dir() + "/twice").c_str()), 0);
      ASSERT_EQ(symlink(row.link, path.c_str()), 0);
    }
    char error[1024] = "";
    EXPECT_EQ(scores_check(path.c_str(), error, sizeof error), row.kept);
    std::string want = row.error;
    // The loop goes on until no mark is left, as the message about a link names the folder twice.
    for (size_t at; (at = want.find("<dir>")) != std::string::npos;)
      want.replace(at, 5, dir.path());
    EXPECT_EQ(std::string(error), want);
    const score_t own = make(SCORE_QUIT, 0, 3);
    score_table_t t;
    // The add on the same path must come out as the check said: a check that passed while the add
    // failed would let a game be played whose score cannot be kept.
    EXPECT_EQ(scores_add(path.c_str(), &own, &t, error, sizeof error), row.kept) << error;
  }
}

/* Runs body in a child process; its exit status. */
template <typename Body>
int in_child(Body body)
{
  // The child works on a copy of the parent's memory, so what body changes does not reach the
  // caller; its return value is the one thing that comes back.
  const pid_t pid = fork();
  if (pid == 0)
    _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which no exit status can be, as those run from 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScoreFile, GamesEndingAtOnceAllKeepTheirLines)
{
  constexpr int GAMES = 8;
  constexpr uint32_t EACH = 40;
  TempDir dir;
  // The file does not exist when the children start, so making it is part of the contest too.
  const std::string path = dir.path() + "/scores";
  std::vector<pid_t> children;
  for (int g = 0; g < GAMES; g++) {
    // All the children are started before the first is waited for, so that their writes overlap.
    const pid_t pid = fork();
    if (pid == 0) {
      for (uint32_t i = 0; i < EACH; i++) {
        // The seed joins the child and its game, as 3 and 12 give 3012; with fewer than 1000 games
        // each, no two are the same.
        const score_t s = make(SCORE_LOST, static_cast<uint32_t>(g), i, g * 1000 + i);
        score_table_t t;
        char error[256];
        // Each add also gives back the table it read, so a child that met another's half-written
        // line would see it as damaged and fail.
        if (!scores_add(path.c_str(), &s, &t, error, sizeof error) || t.damaged != 0)
          _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const score_table_t t = read_table(path);
  // All 8 * 40 = 320 lines must be there; two writers using the same end of the file would have
  // lost some.
  EXPECT_EQ(t.games, GAMES * EACH);
  EXPECT_EQ(t.damaged, 0u);
}

TEST(ScoreFile, AWriterWaitsForTheLockHolder)
{
  TempDir dir;
  const std::string path = dir.write("scores", line_of(make(SCORE_WON, 1, 1, 1)));
  // This kind of lock needs just an open file, so opening it for reading is enough.
  const int held = open(path.c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(held); /* the lock belongs to the open file, which the parent keeps */
    const score_t s = make(SCORE_WON, 2, 2, 2);
    score_table_t t;
    char error[256];
    _exit(scores_add(path.c_str(), &s, &t, error, sizeof error) ? 0 : 1);
  }
  // The wait gives the child time to come to the lock. A slow child cannot make the check below
  // fail, as the file is unchanged in that case too.
  usleep(200 * 1000);
  EXPECT_EQ(read_text(path), line_of(make(SCORE_WON, 1, 1, 1))) << "written under another's lock";
  // Closing the parent's descriptor, the last one of that open file, lets the lock go. It must
  // happen before the wait for the child, or each would wait for the other without end.
  close(held);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_table(path).games, 2u);
}

TEST(ScoreFile, AFailedWriteLeavesTheFileAsItWas)
{
  TempDir dir;
  // The last line is left unfinished, so the add has two things to write: the end of that line and
  // the new line.
  const std::string text = line_of(make(SCORE_WON, 1, 1, 1)) + "half a li"; /* no newline */
  const std::string path = dir.write("scores", text);
  const int status = in_child([&] {
    /* A file-size limit a few bytes past the end: the new line cannot fit. */
    signal(SIGXFSZ, SIG_IGN);
    // The 13 characters that close the cut line fit in the 20 allowed, but the new line does not,
    // as its date alone has 24. So a part may already be written when the failure comes, and it
    // has to be taken back.
    const rlimit limit = {.rlim_cur = text.size() + 20, .rlim_max = text.size() + 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    const score_t s = make(SCORE_WON, 2, 2, 2);
    score_table_t t;
    char error[256] = "";
    const bool added = scores_add(path.c_str(), &s, &t, error, sizeof error);
    // The message must name what failed and give the system's reason for a file past its limit.
    // The status is 0 only when the add failed and both texts are there.
    return !added && strstr(error, "Cannot add the score to ") && strstr(error, "too large") ? 0
                                                                                             : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_text(path), text);
}

TEST(ScoreTable, PrintsTheTableWithTheGameMarked)
{
  // The table is filled by hand, so the printing is tested without a file or the ranking.
  score_table_t t = {};
  t.marked = 1;
  t.shown = 2;
  t.games = 14;
  t.has_own = true;
  // With 8 monsters a kill is worth the root of 80, rounded down to 8, so the score is 8 * 8 + 300
  // = 364.
  t.top[0] = played(SCORE_WON, 8, 312, 2027, 8, 8);
  // This record has the older form, which does not know how many monsters were placed, so that
  // column shows a question mark.
  t.top[1] = make(SCORE_QUIT, 0, 4, 5);
  t.own = t.top[1];
  t.own_rank = 2;
  char out[2048] = "";
  FILE *f = fmemopen(out, sizeof out, "w");
  scores_print(f, &t);
  // For the second print the game is outside the table, so it gets a line of its own at rank 57
  // after the dots. It was played with reveal, which adds the star and the note that explains it.
  t.marked = -1;
  t.own = played(SCORE_LOST, 3, 40, 6, 10, 10, 1, true);
  t.own_rank = 57;
  scores_print(f, &t);
  // Both tables went to the same stream, and the close brings them into the buffer before it is
  // compared.
  fclose(f);
  const std::string head = "The best 2 of 14 games (> marks this one):\n"
                           "  Rank  Score   Ended             Outcome  Kills  Placed   Turns  "
                           "Depth  Seed\n";
  const std::string rule =
      "Score: each kill 10 with 10 monsters a level (3 with 1, 14 from 20 on), counted\n"
      "up to a level's monsters for each level deep; 50 a level below the first; a\n"
      "win 300 a level deep, above any loss as deep or less.\n";
  EXPECT_EQ(std::string(out),
            head +
                "     1    364   2025-03-04 21:07  won          8       8     312      1  2027\n"
                ">    2      0   2025-03-04 21:07  quit         0       ?       4      1  5\n" +
                rule + head +
                "     1    364   2025-03-04 21:07  won          8       8     312      1  2027\n"
                "     2      0   2025-03-04 21:07  quit         0       ?       4      1  5\n"
                "   ...\n"
                ">   57     30*  2025-03-04 21:07  lost         3      10      40      1  6\n"
                "* played with --reveal, so ranked after every game played without.\n" +
                rule);
}

TEST(ScoreTable, AFileThatCannotBeReadIsNamedEscaped)
{
  TempDir dir;
  // The name holds a newline and the terminal's code for clearing the screen. Printed raw, it
  // would break the message in two and wipe what the player sees.
  const std::string odd = dir.path() + "/odd\n\033[2J";
  // A directory stands where the file should be, since it can be there and still not be read as a
  // file.
  ASSERT_EQ(mkdir(odd.c_str(), 0700), 0);
  score_table_t t;
  char error[512] = "";
  EXPECT_FALSE(scores_read(odd.c_str(), &t, error, sizeof error));
  EXPECT_EQ(std::string(error), "the scores file " + dir.path() +
                                    "/odd\\n\\033[2J is a directory, not a file: move it away or "
                                    "remove it");
}

} // namespace
