/*
 * The play layer in process: the screens it composes, the history paged,
 * a replay's pace, the board of a game lost and its wait, the end screens
 * and the summary after the game; no terminal, no curses.
 */
#include "play.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "key_codes.h"
#include "keys.h"
#include "seed_search.h"
#include "words.h"

namespace {

/* Row y of s as text, trailing blanks dropped. */
std::string row(const play_screen_t &s, int y)
{
  std::string text;
  for (int x = 0; x < PLAY_COLUMNS; x++)
    text += s.cells[y][x].ch;
  // A blank row makes find_last_not_of return npos, and npos + 1 wraps to 0, so the result is the
  // empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

/* A game's play, static: too big for the stack to spare. */
struct Play {
  // One object serves every Play: the constructor starts it and the destructor frees it, so two
  // Plays must not be alive at once.
  static play_t p;
  // The clock given to play_key and play_time, in milliseconds. It stands still unless a test
  // moves it, so keys pressed in a row all fall at the same instant.
  int64_t now = 1000;

  explicit Play(uint32_t seed, uint32_t monsters = 10, uint32_t rules = RULES_LATEST)
  {
    // EXPECT, because an ASSERT cannot be used in a constructor; a start that fails is reported,
    // but the test body still runs.
    EXPECT_TRUE(play_start(&p, rules, seed, monsters, false, nullptr, false));
  }
  Play(const Play &) = delete;
  Play &operator=(const Play &) = delete;
  ~Play() { play_free(&p); }

  play_step_t key(int k) { return play_key(&p, k, now); }
  play_step_t later(int64_t ms)
  {
    // The clock moves before the call, so play_time sees the new instant.
    now += ms;
    return play_time(&p, now);
  }
  std::string line(int y) const { return row(p.screen, y); }
};
play_t Play::p;

/* A seed whose game the player loses by resting, with the keys that lose
 * it. */
std::optional<uint32_t> losing_seed()
{
  return first_seed([](uint32_t seed) -> std::optional<uint32_t> {
    game_t g;
    // A game that does not start only rules out its seed, and the search goes on.
    if (!game_start(&g, seed, 10, false))
      return std::nullopt;
    // The same limit of 200 rests and the same 10 monsters as in the death board test, which must
    // lose this seed's game again through the key '.'. Raise one limit and the other has to
    // follow.
    for (int i = 0; i < 200 && g.state == GAME_PLAYING; i++)
      game_command(&g, COMMAND_REST);
    // Taken before game_end, so that nothing reads the game after it has been ended.
    const bool lost = g.state == GAME_LOST;
    game_end(&g);
    return lost ? std::optional<uint32_t>(seed) : std::nullopt;
  });
}

TEST(Compose, TheFirstScreenIsTheGreetingTheMapAndTheStatusLine)
{
  Play play(5);
  ASSERT_EQ(play_show(&play.p), PLAY_ON);
  const play_t &p = play.p;
  EXPECT_EQ(play.line(0), p.view.message);
  // Only the left part is compared, 28 characters; the seed is checked apart, against the last six
  // columns, so the gap between them may change freely.
  EXPECT_EQ(play.line(23).substr(0, 28), "Depth 1  Turn 0  Monsters 10");
  EXPECT_EQ(play.line(23).substr(PLAY_COLUMNS - 6), "Seed 5");
  EXPECT_EQ(play.line(22), "");
  for (int y = 0; y < MAP_HEIGHT; y++) {
    // Row 0 belongs to the message, so map row y is found on screen row y + 1. The ASSERT stops at
    // the first wrong cell instead of reporting a whole shifted map.
    for (int x = 0; x < MAP_WIDTH; x++)
      ASSERT_EQ(p.screen.cells[y + 1][x].ch, play_map_char(&p.view.memory.d, y, x))
          << "(" << x << ", " << y << ")";
  }
  const position_t at = p.game.d.player_pos;
  EXPECT_EQ(p.screen.cells[at.y + 1][at.x].ch, '@');
}

TEST(Compose, LooksGoOnTheCellsOnlyOnceTheyAreSet)
{
  Play play(5);
  play_show(&play.p);
  const position_t at = play.p.game.d.player_pos;
  EXPECT_EQ(play.p.screen.cells[at.y + 1][at.x].attrs, 0) << "plain until the looks are set";
  play_set_looks(&play.p, BACKGROUND_DARK, 256, true, CELL_DEFAULT_COLOUR);
  play.key(KEY_CODE_RESIZE); /* drawn whole again */
  // Built from the same background, colour count and flag as were given to play_set_looks; with
  // other arguments the expected looks would not match.
  const palette_t pal = palette_for(BACKGROUND_DARK, 256, true);
  const screen_cell_t &you = play.p.screen.cells[at.y + 1][at.x];
  EXPECT_EQ(you.attrs, pal.player.attrs);
  EXPECT_EQ(you.fg, pal.player.colour);
  /* The border is out of sight at the start: it wears memory's look. */
  EXPECT_EQ(play.p.screen.cells[1][0].attrs, pal.memory.attrs);
}

TEST(Compose, ScreenKeysShowTheirScreensAndGoBackToTheGame)
{
  Play play(5);
  play_show(&play.p);
  // A row from the middle of the map, kept to show that the help screen gives the map back and
  // that the quit question never covers it.
  const std::string map_row = play.line(10);

  EXPECT_EQ(play.key(HELP_KEY), PLAY_ON);
  EXPECT_EQ(play.p.mode, PLAY_HELP);
  for (int y = 0; y < HELP_LINES; y++)
    EXPECT_EQ(play.line(y), words_help(y)) << y;
  play.key('z');
  EXPECT_EQ(play.p.mode, PLAY_GAME);
  EXPECT_EQ(play.line(10), map_row);

  play.key(QUIT_KEY);
  EXPECT_EQ(play.line(0), WORDS_REALLY_QUIT);
  EXPECT_EQ(play.line(10), map_row) << "the question leaves the map";
  play.key('n');
  EXPECT_EQ(play.p.game.state, GAME_PLAYING);
  EXPECT_EQ(play.line(0), play.p.view.message);

  play.key('!');
  EXPECT_EQ(play.line(0), WORDS_UNKNOWN_KEY);
  // Neither the screen keys, the refused quit nor the unknown key has cost the player a turn.
  EXPECT_EQ(play.p.game.player_turns, 0u);

  play.key(QUIT_KEY);
  EXPECT_EQ(play.key(CONFIRM_KEY), PLAY_OVER);
  EXPECT_EQ(play.p.game.state, GAME_QUIT);
  EXPECT_EQ(play.p.mode, PLAY_FINISHED);
}

TEST(Compose, LookListsTheMonstersInSightNearestFirstOrSaysThereIsNone)
{
  /* A game whose first screen shows no monster, then one that comes. */
  Play play(5);
  play_show(&play.p);
  play.key(LOOK_KEY);
  EXPECT_EQ(play.p.mode, PLAY_GAME);
  EXPECT_EQ(play.line(0).substr(0, strlen(WORDS_NO_MONSTER)), WORDS_NO_MONSTER);
  // Rests until a living monster stands on a cell the player sees. The check comes before the key,
  // so no further turn passes between the sighting and the look.
  for (int i = 0; i < 200 && play.p.game.state == GAME_PLAYING; i++) {
    bool seen = false;
    for (uint32_t m = 0; m < play.p.game.monster_count; m++) {
      const character_t &c = play.p.game.monsters[m];
      seen = seen || (c.alive && play.p.game.d.pc_sight[c.pos.y][c.pos.x]);
    }
    if (seen)
      break;
    play.key('.');
  }
  ASSERT_EQ(play.p.game.state, GAME_PLAYING) << "seed 5 sees a monster before it is lost";
  play.key(LOOK_KEY_TOO);
  // Also catches the case where all 200 rests pass without a sighting, since look then stays in
  // the game mode.
  ASSERT_EQ(play.p.mode, PLAY_LOOK);
  EXPECT_EQ(play.line(0).substr(0, 8), "You see ");
  EXPECT_NE(play.line(1).find("): speed "), std::string::npos) << play.line(1);
}

TEST(History, PagesGoBackAndForthByAWholeScreenAndStopAtTheEnds)
{
  Play play(5);
  play_show(&play.p);
  // Sixty messages overfill the log, which keeps the newest 50, so the game's own first messages
  // are pushed out too and the rows below are known exactly.
  for (int i = 0; i < 60; i++)
    message_log_add(&play.p.log, ("Message " + std::to_string(i)).c_str());
  ASSERT_EQ(play.p.log.count, 50u);
  /* The log holds Message 10 to Message 59; a page shows 23 of them. */
  struct Step {
    int key;
    const char *title;
    const char *first_row;
  };
  // Position n in the log holds Message n + 9. The history opens on its last page, at 50 - 23 + 1
  // = 28. A page back is 28 - 23 = 5, and the next stops at 1 rather than going below it. A page
  // forth from 1 is 24, and the next stops at 28 rather than 47, so the page stays full.
  const Step steps[] = {
      {HISTORY_KEY, "Messages 28-50 of 50", "Message 37"},
      {'k', "Messages 5-27 of 50", "Message 14"},
      {KEY_CODE_UP, "Messages 1-23 of 50", "Message 10"},
      {KEY_CODE_PPAGE, "Messages 1-23 of 50", "Message 10"},
      {'j', "Messages 24-46 of 50", "Message 33"},
      {KEY_CODE_DOWN, "Messages 28-50 of 50", "Message 37"},
      {KEY_CODE_NPAGE, "Messages 28-50 of 50", "Message 37"},
  };
  for (const Step &s : steps) {
    play.key(s.key);
    ASSERT_EQ(play.p.mode, PLAY_HISTORY);
    EXPECT_EQ(play.line(0).substr(0, strlen(s.title)), s.title) << "after key " << s.key;
    EXPECT_EQ(play.line(1), s.first_row) << "after key " << s.key;
    // The last row is 22 messages after the first, so 10 goes with 32 and 37 with 59. The
    // std::string makes this a comparison of text, not of pointers.
    EXPECT_EQ(play.line(23), s.first_row == std::string("Message 10")   ? "Message 32"
                             : s.first_row == std::string("Message 14") ? "Message 36"
                             : s.first_row == std::string("Message 33") ? "Message 55"
                                                                        : "Message 59");
  }
  play.key('q');
  EXPECT_EQ(play.p.mode, PLAY_GAME);
}

TEST(History, AShortHistoryDoesNotPage)
{
  Play play(5);
  play_show(&play.p);
  play.key(HISTORY_KEY);
  EXPECT_EQ(play.line(0), "Messages, newest last. Any key goes back.");
  EXPECT_EQ(play.line(1), play.p.log.entries[0].text);
  play.key('k');
  EXPECT_EQ(play.p.mode, PLAY_GAME) << "a paging key leaves when there is nothing to page";
}

/* A replay of the first count keys of rest, with the game still on
 * after them; finished says whether the recording ends with "end". */
struct Replay {
  // Declared before r, whose keys pointer leads into this vector, so it must not grow or be
  // replaced afterwards. play comes last and is therefore destroyed first, while the recording and
  // its keys still exist.
  std::vector<int32_t> keys;
  recording_t r;
  Play play;
  Replay(uint32_t count, bool finished) : keys(count, '.'), play(5)
  {
    // Rules, seed and monster count repeat what play was started with, so the recording describes
    // the very game that replays it.
    r = {.version = 3,
         .rules = RULES_LATEST,
         .seed = 5,
         .monsters = 10,
         .load = false,
         .has_digest = false,
         .digest = 0,
         .finished = finished,
         .keys = keys.data(),
         .key_count = count};
    play_replay(&play.p, &r, "game.rec");
  }
};

TEST(ReplayPace, EveryPaceFromTheSlowestToTheFastestCanBeReached)
{
  Replay replay(3, false);
  Play &play = replay.play;
  play_show(&play.p);
  EXPECT_EQ(play_wait_ms(&play.p, play.now), REPLAY_STEP_MS);
  EXPECT_NE(play.line(23).find("Replay x1  Seed 5"), std::string::npos) << play.line(23);
  // Each '-' doubles the wait and each '+' halves it: from 80 ms up to 640 at x1/8, then down to
  // 10 at x8. The repeated rows show that a key past either end changes nothing.
  const struct {
    int key;
    int ms;
    const char *mark;
  } steps[] = {{'-', 160, "Replay x1/2"}, {'-', 320, "Replay x1/4"}, {'-', 640, "Replay x1/8"},
               {'-', 640, "Replay x1/8"}, {'+', 320, "Replay x1/4"}, {'+', 160, "Replay x1/2"},
               {'+', 80, "Replay x1"},    {'+', 40, "Replay x2"},    {'+', 20, "Replay x4"},
               {'+', 10, "Replay x8"},    {'+', 10, "Replay x8"}};
  for (const auto &s : steps) {
    play.key(s.key);
    EXPECT_EQ(play_wait_ms(&play.p, play.now), s.ms) << s.mark;
    // The seed after the mark closes it off; without it "Replay x1" would also be found in "Replay
    // x1/2".
    EXPECT_NE(play.line(23).find(std::string(s.mark) + "  Seed 5"), std::string::npos)
        << play.line(23);
  }
  EXPECT_EQ(play.p.used, 0u) << "pace keys play no key";
}

TEST(ReplayPace, PausedItWaitsForAStepAndStopsWhereItIsCutShort)
{
  Replay replay(2, false);
  Play &play = replay.play;
  play_show(&play.p);
  play.key(' ');
  // A wait of -1 means there is no time limit: only a key moves things on.
  EXPECT_EQ(play_wait_ms(&play.p, play.now), -1);
  EXPECT_NE(play.line(23).find("Replay paused"), std::string::npos);
  play.later(5000);
  EXPECT_EQ(play.p.used, 0u) << "paused, time plays nothing";
  EXPECT_EQ(play.key('.'), PLAY_ON);
  EXPECT_EQ(play.p.used, 1u);
  // The second step plays the last key of an unfinished recording, so the replay stops on its
  // cut-short notice, and one more key ends it.
  EXPECT_EQ(play.key(KEY_CODE_RIGHT), PLAY_DROP_TYPED);
  EXPECT_EQ(play.p.mode, PLAY_CUT);
  EXPECT_EQ(play.line(0), "The recording stops here, cut short after 2 keys. Press a key.");
  EXPECT_EQ(play.key('z'), PLAY_DONE);
}

TEST(ReplayPace, AFinishedRecordingWhoseGameGoesOnStopsWithTheReason)
{
  Replay replay(1, true);
  Play &play = replay.play;
  play_show(&play.p);
  // The one key falls due after a single step. The recording claims its end there while the game
  // is still being played, so the replay gives up with a reason that names the recording.
  EXPECT_EQ(play.later(REPLAY_STEP_MS), PLAY_DONE);
  EXPECT_NE(std::string(play.p.failure).find("game.rec"), std::string::npos) << play.p.failure;
}

TEST(DeathBoard, WaitsForQuietMarksTheKillerAsksForAKeyThenTheSummaryThenTheLoseScreen)
{
  const std::optional<uint32_t> seed = losing_seed();
  ASSERT_TRUE(seed);
  Play play(*seed);
  play_set_looks(&play.p, BACKGROUND_DARK, 256, true, CELL_DEFAULT_COLOUR);
  play_show(&play.p);
  play_step_t step = PLAY_ON;
  for (int i = 0; i < 200 && step != PLAY_OVER; i++)
    step = play.key('.');
  ASSERT_EQ(step, PLAY_OVER);
  ASSERT_EQ(play.p.game.state, GAME_LOST);
  char death[MESSAGE_SIZE];
  words_death_line(&play.p.game, death);
  EXPECT_EQ(play.line(0), death);
  EXPECT_NE(play.line(0).find(" kills you: "), std::string::npos) << play.line(0);
  EXPECT_EQ(play.line(22), "") << "no prompt while keys may still be coming";

  // The clock has not moved since the fatal key, so the whole quiet time is still ahead.
  EXPECT_EQ(play_wait_ms(&play.p, play.now), END_QUIET_MS);
  // One millisecond before the quiet would end, a key arrives. The wait is the full END_QUIET_MS
  // again, not 1, and the key is swallowed without leaving the board.
  play.now += END_QUIET_MS - 1;
  play.key('.'); /* a held key: the quiet starts again */
  EXPECT_EQ(play_wait_ms(&play.p, play.now), END_QUIET_MS);
  EXPECT_EQ(play.p.mode, PLAY_DEATH_QUIET);
  EXPECT_EQ(play.line(22), "");

  play.later(END_QUIET_MS);
  EXPECT_EQ(play.p.mode, PLAY_DEATH);
  EXPECT_EQ(play.line(22), WORDS_DEATH_PROMPT);
  EXPECT_EQ(play.line(0), death);
  EXPECT_EQ(play_wait_ms(&play.p, play.now), -1);
  /* The killer stands where the player died, marked as no other cell. */
  const game_t &g = play.p.game;
  const position_t at = g.d.player_pos;
  const screen_cell_t &marked = play.p.screen.cells[at.y + 1][at.x];
  EXPECT_EQ(marked.ch, g.events.pc_killer->symbol);
  EXPECT_EQ(marked.attrs & (CELL_REVERSE | CELL_UNDERLINE), CELL_REVERSE | CELL_UNDERLINE);
  // Compares whole cells, so a cell elsewhere may share the killer's symbol or a part of its look,
  // but not everything at once.
  for (int y = 1; y <= MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      if (y != at.y + 1 || x != at.x) {
        EXPECT_FALSE(cell_equal(&play.p.screen.cells[y][x], &marked)) << x << ", " << y - 1;
      }
    }
  }

  /* Then the summary and the score, before the lose screen. */
  play_set_score(&play.p, 90, true, 2, 4);
  play.key('.');
  EXPECT_EQ(play.p.mode, PLAY_SUMMARY);
  char summary[SUMMARY_SIZE];
  words_summary(&g, summary, sizeof summary);
  // The summary may be broken over several rows and indented, so the rows are joined, newlines
  // become blanks, and leading and repeated blanks are dropped. "kills in", a newline and "  97
  // turns" becomes "kills in 97 turns", which the unbroken summary can match.
  std::string shown;
  for (int y = 0; y < PLAY_ROWS; y++)
    shown += play.line(y) + "\n";
  std::string words;
  for (char c : shown)
    words += c == '\n' ? ' ' : c;
  std::string squeezed;
  for (char c : words) {
    if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' '))
      squeezed += c;
  }
  EXPECT_NE(squeezed.find(summary), std::string::npos) << shown;
  EXPECT_NE(shown.find("Score 90: rank 2 of the 4 games kept."), std::string::npos) << shown;
  EXPECT_NE(shown.find(WORDS_PRESS_A_KEY), std::string::npos) << shown;
  for (int y = 0; y < PLAY_ROWS - 1; y++)
    EXPECT_LE(play.line(y).size(), 76u) << "row " << y << " reaches the edge";

  play.key('.');
  EXPECT_EQ(play.p.mode, PLAY_END);
  // The prompt has 22 characters, and (80 - 22) / 2 = 29 blanks centre it in 80 columns.
  EXPECT_EQ(play.line(23), std::string(29, ' ') + "Press any key to exit.");
  EXPECT_NE(play.line(2).find('*'), std::string::npos) << "the lose banner starts on row 2";
  EXPECT_EQ(play.line(1), "");
  EXPECT_EQ(play.key('.'), PLAY_DONE);
  EXPECT_EQ(play.p.mode, PLAY_FINISHED);
}

TEST(Summary, TellsHowTheGameEndedThenKillsTurnsAndDepth)
{
  // A monster built by hand, without a game: the smart trait, the speed of 15 and the symbol '1'
  // each supply a part of the wording expected for the lost game.
  monster_t data = {.characteristics = NPC_SMART, .last_seen = {}};
  character_t killer = {.player = nullptr,
                        .monster = &data,
                        .pos = {},
                        .speed = 15,
                        .seq_num = 1,
                        .next_turn = 0,
                        .alive = 1,
                        .symbol = '1'};
  struct Case {
    game_state_t state;
    uint32_t kills, turns, depth;
    const char *want;
  };
  // A count of 1 takes the singular for kills and turns alike, while 0 takes the plural.
  const Case cases[] = {
      {GAME_WON, 3, 41, 2, "You won: 3 kills in 41 turns, at depth 2."},
      {GAME_WON, 1, 1, 1, "You won: 1 kill in 1 turn, at depth 1."},
      {GAME_QUIT, 0, 7, 3, "You quit: 0 kills in 7 turns, at depth 3."},
      {GAME_LOST, 2, 40, 5,
       "A smart monster 1 (speed 15, faster than you) killed you: 2 kills in 40 turns, at depth "
       "5."},
  };
  for (const Case &c : cases) {
    static game_t g;
    // The object is static and shared by all the cases, so it is cleared to keep one case's killer
    // or counts out of the next.
    g = {};
    g.state = c.state;
    g.kills = c.kills;
    g.player_turns = c.turns;
    g.depth = c.depth;
    g.events.pc_killer = c.state == GAME_LOST ? &killer : nullptr;
    char out[SUMMARY_SIZE];
    words_summary(&g, out, sizeof out);
    EXPECT_STREQ(out, c.want);
  }
}

TEST(Summary, IsBrokenBetweenWordsToTheWidth)
{
  const char *summary =
      "A smart telepathic monster 3 (speed 15, faster than you) killed you: 4 kills in 97 turns, "
      "at depth 2.";
  struct Case {
    const char *text;
    int width;
    const char *want;
  };
  // A line may fill the width exactly, as the 11 characters at width 11 do. At 80 the first line
  // ends after "in" with 79, since " 97" would make 82; at 60 it ends at 56, since " killed" would
  // make 63. A word longer than the width is left whole on a line of its own.
  const Case cases[] = {
      {summary, 80,
       "A smart telepathic monster 3 (speed 15, faster than you) killed you: 4 kills in\n"
       "97 turns, at depth 2."},
      {summary, 60,
       "A smart telepathic monster 3 (speed 15, faster than you)\n"
       "killed you: 4 kills in 97 turns, at depth 2."},
      {"You won: 8 kills in 312 turns, at depth 1.", 80,
       "You won: 8 kills in 312 turns, at depth 1."},
      {"exactly ten", 11, "exactly ten"},
      {"a wordlongerthanthewidth stands alone", 10, "a\nwordlongerthanthewidth\nstands\nalone"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    char out[2 * SUMMARY_SIZE];
    words_wrap(c.text, c.width, out, sizeof out);
    EXPECT_STREQ(out, c.want);
  }
}

} // namespace
