/*
 * A game's state as its saved game holds it: every state a game reaches
 * between two keys reads back, and the game taken up from it goes on key
 * for key as the game that never stopped (depth, dug rock, the dead, the
 * generator's place in its series included); a state damaged in any field,
 * cut short or run on is refused with its fault, leaving nothing behind.
 */
#include "game_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "game_level.h"
#include "keys.h"

#include <curses.h> /* the key codes only; no screen is started */

namespace {

/* A game as the game program holds it between keys: the rules, what the
 * player remembers of the level (forgotten on a new level) and the
 * messages, kept as the view and the program keep them. */
struct Sitting {
  game_t g{};
  map_memory_t memory{};
  message_log_t log{};
  Told message{};
  bool unknown_key = false;
  uint32_t level = 0;

  Sitting() { map_memory_init(&memory); }
  Sitting(const Sitting &) = delete;
  Sitting &operator=(const Sitting &) = delete;
  ~Sitting()
  {
    map_memory_free(&memory);
    game_end(&g);
  }

  void start(uint32_t seed, uint32_t monsters, uint32_t rules = RULES_LATEST)
  {
    ASSERT_TRUE(game_start_as(&g, rules, seed, monsters, false, nullptr));
    message = told(g);
    message_log_add(&log, message.text);
    follow();
  }

  void follow()
  {
    if (level != g.levels) {
      map_memory_free(&memory);
      map_memory_init(&memory);
      level = g.levels;
    }
    ASSERT_TRUE(map_memory_update(&memory, &g.d));
  }

  void key(int k)
  {
    const command_t cmd = command_for_key(k);
    unknown_key = cmd == COMMAND_NONE;
    game_command(&g, cmd);
    follow();
    message = told(g);
    message_log_add(&log, message.text);
  }

  std::string text() const
  {
    char *bytes = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&bytes, &size);
    EXPECT_TRUE(game_snapshot_write(f, &g, &memory, &log, message.text, unknown_key));
    fclose(f);
    std::string out(bytes, size);
    free(bytes);
    return out;
  }

  /* Takes the game up from text, for a game of seed with monsters a level. */
  void resume(const std::string &text, uint32_t seed, uint32_t monsters)
  {
    game_snapshot_t st;
    uint32_t line = 0;
    const char *why = game_snapshot_read(text.data(), text.size(), seed, monsters, nullptr, &st, &line);
    ASSERT_EQ(why, nullptr) << why << " at line " << line;
    ASSERT_TRUE(game_snapshot_take(&st, &g, &memory, &log, message.text, &unknown_key));
    level = g.levels;
  }
};

/* What a state holds beyond the first level's first moments. */
struct Reached {
  uint32_t depth = 1;
  bool dug = false;  /* a cell of the level open now was rock when it began */
  bool dead = false; /* a monster of the level lies dead */
};

/* A game of seed under rules played toward the staircases, resting
 * between runs so that tunnellers dig and monsters fight (some keys mean
 * nothing or find no staircase): its keys and its state before the first and after each
 * key, while it lasts. */
struct Played {
  std::vector<int> keys;
  std::vector<std::string> texts;
  Reached reached;
};

Played play_toward_stairs(uint32_t rules, uint32_t seed, uint32_t monsters, size_t most)
{
  Played p;
  Sitting a;
  a.start(seed, monsters, rules);
  uint8_t begun[MAP_HEIGHT][MAP_WIDTH];
  memcpy(begun, a.g.d.hardness, sizeof begun);
  uint32_t level = a.g.levels;
  p.texts.push_back(a.text());
  for (size_t i = 0; i < most; i++) {
    /* Now and then a run east, which the first rules take for no key. */
    const int k = i % 9 == 8    ? 'x'
                  : i % 23 == 22 ? 'L'
                  : i % 10 < 3   ? '.'
                                 : key_toward_stairs(a.g);
    a.key(k);
    if (a.g.state != GAME_PLAYING)
      break;
    p.keys.push_back(k);
    p.texts.push_back(a.text());
    if (a.g.levels != level) {
      memcpy(begun, a.g.d.hardness, sizeof begun);
      level = a.g.levels;
    }
    p.reached.depth = std::max(p.reached.depth, a.g.depth);
    for (int y = 0; y < MAP_HEIGHT; y++)
      for (int x = 0; x < MAP_WIDTH; x++)
        p.reached.dug |= begun[y][x] != 0 && a.g.d.hardness[y][x] == 0;
    for (uint32_t m = 0; m < a.g.monster_count; m++)
      p.reached.dead |= !a.g.monsters[m].alive;
  }
  return p;
}

TEST(GameSnapshot, AGameTakenUpFromAnyOfItsStatesGoesOnAsTheGameThatNeverStopped)
{
  constexpr size_t KEYS = 300;
  constexpr size_t FOLLOW = 12;
  constexpr uint32_t MONSTERS = 6;
  /* Games that last, under each version of the rules: most are soon lost. */
  struct Game {
    uint32_t rules, seed;
    Played p;
  };
  std::vector<Game> games;
  Reached reached;
  for (uint32_t rules = RULES_FIRST; rules <= RULES_LATEST; rules++) {
    size_t found = 0;
    for (uint32_t seed = 1; seed < 400 && found < 3; seed++) {
      Played p = play_toward_stairs(rules, seed, MONSTERS, KEYS);
      if (p.keys.size() < 100 && p.reached.depth < 3)
        continue;
      reached.depth = std::max(reached.depth, p.reached.depth);
      reached.dug |= p.reached.dug;
      reached.dead |= p.reached.dead;
      games.push_back({rules, seed, std::move(p)});
      found++;
    }
  }
  ASSERT_FALSE(games.empty()) << "no game lasts";
  EXPECT_GE(reached.depth, 3u) << "the games never went deep";
  EXPECT_TRUE(reached.dug) << "no tunneller dug in any game";
  EXPECT_TRUE(reached.dead) << "no monster died in any game";
  /* From every state, the game taken up is the same state and takes the
   * next keys as the game did. */
  for (const auto &[rules, seed, p] : games) {
    SCOPED_TRACE("rules " + std::to_string(rules) + ", seed " + std::to_string(seed));
    for (size_t k = 0; k < p.texts.size(); k++) {
      Sitting b;
      b.resume(p.texts[k], seed, MONSTERS);
      ASSERT_EQ(b.text(), p.texts[k]) << "state " << k << " read and written again";
      for (size_t j = k; j < std::min(k + FOLLOW, p.keys.size()); j++) {
        b.key(p.keys[j]);
        ASSERT_EQ(b.text(), p.texts[j + 1]) << "taken up at key " << k << ", after key " << j + 1;
      }
    }
  }
}

/* The state of seed 11 with 12 monsters after its first keys: on the first
 * level, a monster or two on the move. */
std::string some_state()
{
  Sitting a;
  a.start(11, 12);
  for (int k : {'.', '.', 'l', 'x', '.', 'j'})
    a.key(k);
  EXPECT_EQ(a.g.state, GAME_PLAYING);
  return a.text();
}

std::vector<std::string> lines_of(const std::string &text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string> &lines)
{
  std::string text;
  for (const std::string &line : lines)
    text += line + "\n";
  return text;
}

/* text with its first line that begins with prefix replaced by line. */
std::string with_line(const std::string &text, const std::string &prefix, const std::string &line)
{
  std::vector<std::string> lines = lines_of(text);
  for (std::string &l : lines) {
    if (l.rfind(prefix, 0) == 0) {
      l = line;
      return joined(lines);
    }
  }
  ADD_FAILURE() << "no line begins with " << prefix;
  return text;
}

/* The words of text's first line that begins with prefix. */
std::vector<std::string> words_of(const std::string &text, const std::string &prefix)
{
  for (const std::string &l : lines_of(text)) {
    if (l.rfind(prefix, 0) != 0)
      continue;
    std::vector<std::string> words;
    std::istringstream in(l);
    for (std::string w; in >> w;)
      words.push_back(w);
    return words;
  }
  return {};
}

/* That line with word i (0: the line's name) set to value. */
std::string with_word(const std::string &text, const std::string &prefix, size_t i,
                      const std::string &value)
{
  std::vector<std::string> words = words_of(text, prefix);
  EXPECT_LT(i, words.size()) << prefix;
  if (i >= words.size())
    return text;
  words[i] = value;
  std::string line;
  for (const std::string &w : words)
    line += (line.empty() ? "" : " ") + w;
  return with_line(text, prefix, line);
}

/* The state's first monster, wherever its words put it. */
std::string first_monster(const std::string &text)
{
  std::string line;
  for (const std::string &w : words_of(text, "monster "))
    line += (line.empty() ? "" : " ") + w;
  return line;
}

::testing::AssertionResult refused(const std::string &text, const std::string &fault)
{
  game_snapshot_t st;
  memset(&st, 0x5a, sizeof st);
  uint32_t line = 0;
  const char *why = game_snapshot_read(text.data(), text.size(), 11, 12, nullptr, &st, &line);
  if (!why)
    return ::testing::AssertionFailure() << "accepted";
  if (st.game.monsters || st.game.d.room_list || st.game.depth != 0)
    return ::testing::AssertionFailure() << "left something in the record";
  if (std::string(why).find(fault) == std::string::npos)
    return ::testing::AssertionFailure() << "refused with \"" << why << "\"";
  return ::testing::AssertionSuccess();
}

TEST(GameSnapshot, EveryFieldDamagedIsRefusedWithItsFault)
{
  const std::string good = some_state();
  {
    game_snapshot_t st;
    uint32_t line = 0;
    ASSERT_EQ(game_snapshot_read(good.data(), good.size(), 11, 12, nullptr, &st, &line), nullptr);
    game_snapshot_free(&st);
  }
  const std::vector<std::string> player = words_of(good, "player ");
  ASSERT_EQ(player.size(), 4u);
  const std::string random = words_of(good, "random ")[1];
  const std::string monster = first_monster(good);
  const std::vector<std::string> lines = lines_of(good);
  const size_t memory_at = std::find(lines.begin(), lines.end(), "memory") - lines.begin();
  ASSERT_LT(memory_at + MAP_HEIGHT, lines.size());
  const std::string memory_row = lines[memory_at + 10];
  const int level_size = std::stoi(words_of(good, "current-level ")[1]);
  /* The level's first line: its marker, "QOVARN-S2019", comes first. */
  const std::string level_head = words_of(good, "514f56")[0];
  /* The first monster's line with field i (1: its column) set to value. */
  auto monster_with = [&](size_t i, const std::string &value) {
    return with_word(good, "monster ", i, value);
  };
  const int32_t pc_turn = std::stoi(player[3]);
  struct Row {
    const char *name;
    std::string text;
    const char *fault;
  } rows[] = {
      {"a random word short", with_line(good, "random ", "random " + random.substr(1)),
       "expected \"random\""},
      {"an upper-case random digit",
       with_line(good, "random ", "random 0000004" + std::string("B") + random.substr(8)),
       "expected \"random\""},
      {"the generator's place off its table",
       with_line(good, "random ", "random 0000009e" + random.substr(8)),
       "the random generator's state is damaged"},
      {"a table of zeros, whose every draw is 0",
       with_line(good, "random ", "random " + random.substr(0, 8) + std::string(248, '0')),
       "the random generator's state is damaged"},
      {"a table of 0x80000000, whose draws are all even",
       with_line(good, "random ",
                 [&] {
                   std::string line = "random " + random.substr(0, 8);
                   for (int i = 0; i < 31; i++)
                     line += "80000000";
                   return line;
                 }()),
       "the random generator's state is damaged"},
      {"another kind of generator",
       with_line(good, "random ", "random 0000004a" + random.substr(8)),
       "the random generator's state is damaged"},
      {"depth 0", with_line(good, "depth ", "depth 0"), "expected \"depth N\""},
      {"a depth written with a leading zero", with_line(good, "depth ", "depth 01"),
       "expected \"depth N\""},
      {"deeper than the levels entered", with_line(good, "depth ", "depth 2"),
       "do not fit together"},
      {"more kills than turns", with_line(good, "kills ", "kills 7"), "do not fit together"},
      {"a negative count", with_line(good, "turns ", "turns -1"), "expected \"turns N\""},
      {"levels 0", with_line(good, "levels ", "levels 0"), "expected \"levels N\""},
      {"a hint of neither", with_line(good, "hint ", "hint maybe"), "expected \"hint yes\""},
      {"a message longer than its line",
       with_line(good, "message", "message " + std::string(81, 'a')), "at most 80 printable bytes"},
      {"a message that steers the terminal", with_line(good, "message", "message \033[2J"),
       "at most 80 printable bytes"},
      {"no level", with_line(good, "current-level ", "current-level 20"),
       "expected \"current-level N\""},
      {"a level one byte longer than it is",
       with_word(good, "current-level ", 1, std::to_string(level_size + 1)),
       "expected a line of the level"},
      {"a level's header changed", with_line(good, "514f56", "614f56" + level_head.substr(6)),
       "the level's bytes are not as a level is written"},
      {"the player off the grid", with_word(good, "player ", 1, "80"),
       "expected the player's column, 0 to 79"},
      {"the player away from the level's player cell",
       with_word(good, "player ", 1, std::to_string(std::stoi(player[1]) + 1)),
       "not on the level's player cell"},
      {"the player's turn past every wind-back", with_word(good, "player ", 3, "1073741825"),
       "the player's turn is out of range"},
      {"no monsters", with_line(good, "monsters ", "monsters 0"), "expected \"monsters N\""},
      {"more monsters than the game places", with_line(good, "monsters ", "monsters 13"),
       "expected \"monsters N\""},
      {"a monster line missing", with_line(good, monster, "memory"),
       "expected \"monster\" and its 8 numbers"},
      {"a monster of kind 16", monster_with(4, "16"), "expected the monster's kind, 0 to 15"},
      {"a monster of speed 4", monster_with(5, "4"), "expected the monster's speed, 5 to 20"},
      {"a monster of speed 21", monster_with(5, "21"), "expected the monster's speed, 5 to 20"},
      {"a monster neither alive nor dead", monster_with(6, "2"),
       "expected the monster's alive flag, 0 to 1"},
      {"a monster with a field too many", with_line(good, monster, monster + " 0"),
       "expected \"monster\" and its 8 numbers"},
      {"a monster on rock", monster_with(1, "0"), "stands on rock"},
      {"a monster whose turn came before the player's",
       monster_with(3, std::to_string(pc_turn - 1)), "does not come after the player's"},
      {"a monster whose turn lies beyond its step", monster_with(3, std::to_string(pc_turn + 201)),
       "does not come after the player's"},
      {"a monster on the player's cell",
       with_word(with_word(good, "monster ", 1, player[1]), "monster ", 2, player[2]),
       "two characters stand on one cell"},
      {"no memory", with_line(good, "memory", "memories"), "expected \"memory\""},
      {"a memory row short", with_line(good, memory_row, memory_row.substr(2)),
       "expected a row of the memory"},
      {"a memory cell half seen", with_line(good, memory_row, "-0" + memory_row.substr(2)),
       "expected a row of the memory"},
      {"too many messages", with_line(good, "messages ", "messages 51"), "expected \"messages N\""},
      {"a message said 0 times",
       with_line(good, lines_of(good).back(), "0" + lines_of(good).back().substr(1)),
       "expected a message"},
      {"an empty message in the log", with_line(good, lines_of(good).back(), "1 "),
       "expected a message"},
      {"a line after the last message", good + "1 Rock blocks the way.\n",
       "more follows the state's last message"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_NE(r.text, good) << "the damage took";
    EXPECT_TRUE(refused(r.text, r.fault));
  }

  /* Cut short anywhere, at a line's end or inside it. */
  for (size_t at = 0; at < good.size(); at += good[at] == '\n' ? 1 : 37) {
    SCOPED_TRACE("cut after " + std::to_string(at) + " bytes");
    EXPECT_TRUE(refused(good.substr(0, at), ""));
  }
}

TEST(GameSnapshot, TheMemoryKeepsRockAsHardAsItWasSeen)
{
  /* A cell remembered softer than it is cannot be: rock is only dug away.
   * One remembered harder (seen before a tunneller dug it) is sound. */
  std::string good = some_state();
  const std::vector<std::string> lines = lines_of(good);
  size_t row = 0;
  for (size_t i = 0; i < lines.size(); i++)
    row = lines[i] == "memory" ? i + 1 : row;
  ASSERT_NE(row, 0u);
  /* The first seen rock cell of the memory: its hardness, one less, one more. */
  for (size_t r = row; r < row + MAP_HEIGHT; r++) {
    for (size_t x = 0; x < 2 * MAP_WIDTH; x += 2) {
      const std::string cell = lines[r].substr(x, 2);
      const int hardness = cell == "--" ? 0 : std::stoi(cell, nullptr, 16);
      if (hardness == 0 || hardness == 255)
        continue;
      char softer[3];
      char harder[3];
      snprintf(softer, sizeof softer, "%02x", hardness - 1);
      snprintf(harder, sizeof harder, "%02x", hardness + 1);
      std::vector<std::string> edited = lines;
      edited[r].replace(x, 2, softer);
      EXPECT_TRUE(refused(joined(edited), "softer than it is"));
      edited[r].replace(x, 2, harder);
      game_snapshot_t st;
      uint32_t line = 0;
      const std::string text = joined(edited);
      EXPECT_EQ(game_snapshot_read(text.data(), text.size(), 11, 12, nullptr, &st, &line), nullptr);
      game_snapshot_free(&st);
      return;
    }
  }
  FAIL() << "the player has seen no rock";
}

} // namespace
