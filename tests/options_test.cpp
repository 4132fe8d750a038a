/*
 * The game's command line: each option read, and each argument it cannot
 * read refused with a line that names it.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game_rules.h"

namespace {

// Most tests here hold a table of argument lists, turn each into argc and argv through Args, and
// run parse_options on it. What it stores in options_t, or the text it leaves in the error buffer,
// is then compared with the row. Each Args lives until the end of its loop pass, after the parsed
// paths have been compared. Tests of accepted arguments stop at a failed parse, because the
// options_t they read starts out uninitialised. One test goes a step further and hands the parsed
// options to options_new_game.
struct Args {
  std::vector<std::string> words;
  // These pointers lead into words, so words must not change after construction, and a copied Args
  // would still point at the strings of the one it was copied from.
  std::vector<char *> argv;
  explicit Args(std::vector<std::string> w) : words(std::move(w))
  {
    // A string literal is const while argv holds char *, hence the cast; nothing may write through
    // this pointer.
    argv.push_back(const_cast<char *>("qovarn"));
    // The loop takes each string by reference: with a copy, the stored pointer would dangle as
    // soon as the pass ended.
    for (std::string &s : words)
      argv.push_back(s.data());
    // As in the argv that main receives, a null pointer follows the last argument.
    argv.push_back(nullptr);
  }
  // The closing null is not counted, but the program's name is: for "--seed" and "5" argv has four
  // entries and this gives 3; for no words it gives 1.
  int argc() const { return static_cast<int>(argv.size()) - 1; }
};

// Each row states the whole expected result, so an option that disturbs a field it has nothing to
// do with fails too.
TEST(Options, ReadsEachOption)
{
  struct Row {
    const char *name;
    std::vector<std::string> args;
    bool seed_given;
    uint32_t seed; /* checked when given */
    uint32_t monsters;
    bool load, save;
    action_t action;
    const char *record_path;
    const char *replay_path;
    // These two have defaults so that only the row about a page has to name them; the others
    // expect null.
    const char *export_path = nullptr;
    const char *page_path = nullptr;
  };
  // In the row with the numbers at their limits, 4294967295 is the largest value a uint32_t holds.
  // The same row gives both --help and --version and expects help, while the load, save and record
  // settings must still be stored.
  const Row rows[] = {
      {"nothing given",
       {},
       false,
       0,
       DEFAULT_MONSTERS,
       false,
       false,
       ACTION_RESUME,
       nullptr,
       nullptr},
      {"every option but --replay, the numbers at their limits",
       {"--seed", "4294967295", "--monsters", "0", "--load", "--save", "--record", "r.txt",
        "--help", "--version"},
       true,
       4294967295u,
       0,
       true,
       true,
       ACTION_HELP,
       "r.txt",
       nullptr},
      {"the short help",
       {"-h"},
       false,
       0,
       DEFAULT_MONSTERS,
       false,
       false,
       ACTION_HELP,
       nullptr,
       nullptr},
      {"a replay",
       {"--replay", "game.txt"},
       false,
       0,
       DEFAULT_MONSTERS,
       false,
       false,
       ACTION_REPLAY,
       nullptr,
       "game.txt"},
      {"a page of a recording, its two paths in order",
       {"--export-html", "game.txt", "game.html"},
       false,
       0,
       DEFAULT_MONSTERS,
       false,
       false,
       ACTION_PAGE,
       nullptr,
       nullptr,
       "game.txt",
       "game.html"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Args a(r.args);
    options_t o;
    char error[256];
    // ASSERT_TRUE leaves the whole test when a parse fails, so the later rows are not tried and o
    // is not read.
    ASSERT_TRUE(parse_options(a.argc(), a.argv.data(), &o, error, sizeof error)) << error;
    EXPECT_EQ(o.seed_given, r.seed_given);
    // Without --seed the row's 0 is only a filler, and the test asks nothing of the stored seed.
    if (r.seed_given) {
      EXPECT_EQ(o.seed, r.seed);
    }
    EXPECT_EQ(o.monsters, r.monsters);
    EXPECT_EQ(o.load, r.load);
    EXPECT_EQ(o.save, r.save);
    EXPECT_EQ(o.action, r.action);
    // EXPECT_STREQ compares the text rather than the pointers, and takes null as equal only to
    // null, so a nullptr in the row checks that the path was left unset.
    EXPECT_STREQ(o.record_path, r.record_path);
    EXPECT_STREQ(o.replay_path, r.replay_path);
    EXPECT_STREQ(o.export_path, r.export_path);
    EXPECT_STREQ(o.page_path, r.page_path);
  }
}

// Giving both options is no error: the last one on the line decides, even with another option
// between them.
TEST(Options, TheLaterOfLightAndDarkCounts)
{
  struct Row {
    const char *name;
    std::vector<std::string> args;
    background_choice_t background;
  };
  // The replay row shows that a background may be chosen along with --replay, which does refuse
  // options such as --seed.
  const Row rows[] = {
      {"neither", {}, BACKGROUND_DETECTED},
      {"light", {"--light"}, BACKGROUND_GIVEN_LIGHT},
      {"dark", {"--dark"}, BACKGROUND_GIVEN_DARK},
      {"light, then dark", {"--light", "--seed", "1", "--dark"}, BACKGROUND_GIVEN_DARK},
      {"dark, then light", {"--dark", "--light"}, BACKGROUND_GIVEN_LIGHT},
      {"with a replay", {"--replay", "game.rec", "--light"}, BACKGROUND_GIVEN_LIGHT},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Args a(r.args);
    options_t o;
    char error[256];
    ASSERT_TRUE(parse_options(a.argc(), a.argv.data(), &o, error, sizeof error)) << error;
    EXPECT_EQ(o.background, r.background);
  }
}

// A refusal has to do two things: return false, and leave an error that contains the row's text.
TEST(Options, RefusesWhatItCannotRead)
{
  struct Row {
    std::vector<std::string> args;
    // This is searched for inside the error, so a row may give just the part that matters to it,
    // such as the quoted value.
    const char *error;
  };
  // The seeds test both sides of the range: 4294967296 is one past the limit and would wrap to 0
  // in 32 bits, and the 23-digit one overflows 64 bits as well. A sign is refused even in "+1".
  // Where two options clash, the rows put them in either order, and the one that does the refusing
  // stays the same.
  const Row rows[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--seed"}, "--seed needs a value"},
      {{"--seed", "abc"}, "--seed wants a number from 0 to 4294967295, not \"abc\""},
      {{"--seed", "-1"}, "not \"-1\""},
      {{"--seed", "+1"}, "not \"+1\""},
      {{"--seed", "4294967296"}, "not \"4294967296\""},
      {{"--seed", "99999999999999999999999"}, "not \"99999999999999999999999\""},
      {{"--seed", ""}, "not \"\""},
      {{"--monsters", "1001"}, "--monsters wants a number from 0 to 1000"},
      {{"--monsters", "12abc"}, "not \"12abc\""},
      {{"--record"}, "--record needs a value"},
      {{"--replay", "f", "--seed", "1"}, "refuses --seed"},
      {{"--monsters", "3", "--replay", "f"}, "refuses --monsters"},
      {{"--replay", "f", "--record", "g"}, "refuses --record"},
      {{"-s", "1"}, "unknown option \"-s\""},
      {{"--export-html", "f"}, "--export-html needs a recording and a page to write"},
      {{"--export-html", "f", "p", "--load"},
       "--export-html takes the game from its file and "
       "refuses --load"},
      {{"--replay", "f", "--export-html", "g", "p"},
       "--export-html takes the game from its file "
       "and refuses --replay"},
      /* An argument is quoted escaped, so the error is one line that cannot
       * steer the terminal. */
      {{"--x\ny"}, "unknown option \"--x\\ny\""},
      {{"--\033[2Jx"}, "unknown option \"--\\033[2Jx\""},
      {{"--seed", "1\r"}, "not \"1\\r\""},
      {{"--discard", "--seed", "1"}, "--discard only removes the saved game and refuses --seed"},
      {{"--replay", "f", "--discard"},
       "--discard only removes the saved game and refuses --replay"},
      /* --check goes with the saved game's resuming, and nothing else. */
      {{"--check", "--seed", "1"},
       "--check checks the saved game as it resumes and refuses --seed"},
      {{"--replay", "f", "--check"},
       "--check checks the saved game as it resumes and refuses --replay"},
      {{"--check", "--export-html", "f", "p"},
       "--check checks the saved game as it resumes and refuses --export-html"},
      {{"--discard", "--check"},
       "--check checks the saved game as it resumes and refuses --discard"},
      /* A value that is itself an option is taken for a forgotten value. */
      {{"--record", "--seed", "5"}, "--record needs a value"},
      {{"--seed", "--monsters", "3"}, "--seed needs a value"},
      {{"--replay", "-h"}, "--replay needs a value"},
      {{"--export-html", "g.rec", "--reveal"},
       "--export-html needs a recording and a page to write"},
      {{"--export-html=g.rec", "--reveal"}, "--export-html needs a recording and a page to write"},
      {{"--reveal=yes"}, "--reveal takes no value"},
      /* The page that plays starts its own game. */
      {{"--web-page"}, "--web-page needs a value"},
      {{"--web-page", "g.html", "--seed", "1"},
       "--web-page writes a page whose game starts in the browser and refuses --seed"},
      {{"--replay", "r", "--web-page", "g.html"},
       "--web-page writes a page whose game starts in the browser and refuses --replay"},
      {{"--web-page", "g.html", "--export-html", "r", "p"},
       "--web-page writes a page whose game starts in the browser and refuses --export-html"},
      {{"--web-page", "g.html", "--reveal"},
       "--web-page writes a page whose game starts in the browser and refuses --reveal"},
      {{"--check", "--web-page", "g.html"},
       "--check checks the saved game as it resumes and refuses --web-page"},
      {{"--bogus=3"}, "unknown option \"--bogus=3\""},
      {{"--seed=-1"}, "--seed wants a number from 0 to 4294967295, not \"-1\""},
      {{"--overwrite"}, "--overwrite only goes with --record"},
  };
  for (const Row &r : rows) {
    Args a(r.args);
    // Reading r.args[0] needs at least one word in each row; the second is added only if there is
    // one.
    SCOPED_TRACE(r.args[0] + (r.args.size() > 1 ? " " + r.args[1] : ""));
    options_t o;
    // Starting empty, the buffer is a terminated string for strstr even if the parse wrongly
    // succeeds and writes nothing.
    char error[256] = "";
    EXPECT_FALSE(parse_options(a.argc(), a.argv.data(), &o, error, sizeof error));
    EXPECT_NE(strstr(error, r.error), nullptr) << error;
  }
}

// Each row is parsed in both spellings and the two results are compared field by field.
TEST(Options, AValueAfterAnEqualsSignIsTheValueAsTheNextWord)
{
  struct Row {
    const char *name;
    std::vector<std::string> attached, separate;
  };
  // The row "--record=--seed" has the same words on both sides because it has no separate
  // spelling: there, --seed would count as a forgotten value and be refused.
  const Row rows[] = {
      {"numbers", {"--seed=5", "--monsters=8"}, {"--seed", "5", "--monsters", "8"}},
      {"a recording, replacing",
       {"--record=r.txt", "--overwrite"},
       {"--record", "r.txt", "--overwrite"}},
      {"a replay", {"--replay=g.rec"}, {"--replay", "g.rec"}},
      {"a page, the page the next word",
       {"--export-html=g.rec", "p.html"},
       {"--export-html", "g.rec", "p.html"}},
      {"an equals sign in the value", {"--record=a=b"}, {"--record", "a=b"}},
      {"a value that reads as an option, given so", {"--record=--seed"}, {"--record=--seed"}},
      {"a file named -", {"--record=-"}, {"--record", "-"}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Args a(r.attached);
    Args b(r.separate);
    options_t x;
    options_t y;
    char error[256] = "";
    ASSERT_TRUE(parse_options(a.argc(), a.argv.data(), &x, error, sizeof error)) << error;
    ASSERT_TRUE(parse_options(b.argc(), b.argv.data(), &y, error, sizeof error)) << error;
    EXPECT_EQ(x.seed_given, y.seed_given);
    // The seeds are compared even in rows that give none, so parse_options has to leave the same
    // value there each time.
    EXPECT_EQ(x.seed, y.seed);
    EXPECT_EQ(x.monsters_given, y.monsters_given);
    EXPECT_EQ(x.monsters, y.monsters);
    EXPECT_EQ(x.overwrite, y.overwrite);
    EXPECT_STREQ(x.record_path, y.record_path);
    EXPECT_STREQ(x.replay_path, y.replay_path);
    EXPECT_STREQ(x.export_path, y.export_path);
    EXPECT_STREQ(x.page_path, y.page_path);
  }
  /* One row read in full, so that the comparison cannot pass on two
   * equally wrong readings. */
  Args a({"--seed=5", "--monsters=8", "--record=a=b"});
  options_t o;
  char error[256] = "";
  ASSERT_TRUE(parse_options(a.argc(), a.argv.data(), &o, error, sizeof error)) << error;
  EXPECT_TRUE(o.seed_given && o.monsters_given);
  EXPECT_EQ(o.seed, 5u);
  EXPECT_EQ(o.monsters, 8u);
  // Only the first equals sign parts the name from the value: "--record=a=b" gives "a=b".
  EXPECT_STREQ(o.record_path, "a=b");
}

TEST(Options, NamesTheFirstOptionThatStartsAnotherGame)
{
  /* With a saved game waiting, these are refused; the rest work as ever. */
  struct Row {
    std::vector<std::string> args;
    const char *option; /* null: none starts another game */
  };
  const Row rows[] = {
      {{}, nullptr},
      {{"--scores"}, nullptr},
      {{"--discard"}, nullptr},
      {{"--help", "--version"}, nullptr},
      {{"--seed", "3"}, "--seed"},
      {{"--monsters", "3"}, "--monsters"},
      {{"--load"}, "--load"},
      {{"--save"}, "--save"},
      {{"--record", "r"}, "--record"},
      {{"--replay", "r"}, "--replay"},
  };
  for (const Row &r : rows) {
    Args a(r.args);
    // The row without arguments has no first word to name.
    SCOPED_TRACE(r.args.empty() ? "no options" : r.args[0]);
    options_t o;
    char error[256] = "";
    ASSERT_TRUE(parse_options(a.argc(), a.argv.data(), &o, error, sizeof error)) << error;
    // A null answer matches only a null in the row, so this also checks the options that start no
    // other game.
    EXPECT_STREQ(options_new_game(&o), r.option);
  }
}

TEST(Options, OneActionIsDoneTheFirstOfThoseGiven)
{
  /* help, version, scores, discard, the page that plays, page, replay,
   * check, in that order;
   * a new game when an option shapes one, else the saved game resumed. */
  struct Row {
    std::vector<std::string> args;
    action_t action;
  };
  // Rank decides, not position: "--seed 3 --scores --version" shows the version although it comes
  // last. An option that loses is not always refused: --export-html with --discard parses and
  // discards, whereas --replay with --discard is an error.
  const Row rows[] = {
      {{}, ACTION_RESUME},
      {{"--reveal", "--dark"}, ACTION_RESUME},
      {{"--seed", "3"}, ACTION_PLAY},
      {{"--record", "r", "--overwrite"}, ACTION_PLAY},
      {{"--check", "--reveal"}, ACTION_CHECK},
      {{"--replay", "r", "--reveal"}, ACTION_REPLAY},
      {{"--export-html", "r", "p", "--reveal"}, ACTION_PAGE},
      {{"--export-html", "r", "p", "--discard"}, ACTION_DISCARD},
      {{"--web-page=g.html", "--light"}, ACTION_WEB_PAGE},
      {{"--web-page", "g.html", "--scores"}, ACTION_SCORES},
      {{"--discard", "--scores"}, ACTION_SCORES},
      {{"--replay", "r", "--scores"}, ACTION_SCORES},
      {{"--seed", "3", "--scores", "--version"}, ACTION_VERSION},
      {{"--version", "-h", "--check"}, ACTION_HELP},
  };
  for (const Row &r : rows) {
    Args a(r.args);
    // The trace joins the first and last words, since the option that decides the action is often
    // the last.
    SCOPED_TRACE(r.args.empty() ? "no options" : r.args[0] + " " + r.args.back());
    options_t o;
    char error[256] = "";
    ASSERT_TRUE(parse_options(a.argc(), a.argv.data(), &o, error, sizeof error)) << error;
    EXPECT_EQ(o.action, r.action);
  }
}

} // namespace
