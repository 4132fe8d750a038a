/*
 * The game's rules without a screen: turn order, what becomes of a monster's
 * wish, fights, sight, placement, staircases and the end of the game. Small
 * hand-made levels show each rule; a generated game checks that the rules
 * hold together turn by turn and that one seed and one series of keys give
 * one game.
 */
#include "game_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "game_level.h"
#include "generator.h"
#include "keys.h"
#include "save_file.h"
#include "temp_dir.h"

namespace {

TEST(Turns, ComeByTimeThenBySequenceWhateverTheInsertionOrder)
{
  /* Steps: P 100, A 50, B 200. Queued in reverse, so only seq_num can put
   * the three ties at time 0 (and at 200) in the order P, A, B. */
  character_t p{}, a{}, b{};
  for (auto [c, speed, seq, symbol] :
       {std::tuple{&p, 10, 0, 'P'}, {&a, 20, 1, 'A'}, {&b, 5, 2, 'B'}}) {
    c->speed = speed;
    c->seq_num = seq;
    c->alive = 1;
    c->symbol = symbol;
  }
  heap_t h;
  heap_init(&h, turn_cmp, nullptr);
  for (character_t *c : {&b, &a, &p})
    turn_enter(&h, c);
  std::string order;
  for (int i = 0; i < 10; i++) {
    character_t *c = turn_take(&h);
    order += c->symbol;
    turn_again(&h, c);
  }
  EXPECT_EQ(order, "PABAPAAPAB");

  a.alive = 0; /* killed while queued: dropped when it comes up */
  order.clear();
  for (int i = 0; i < 4; i++) {
    character_t *c = turn_take(&h);
    order += c->symbol;
    turn_again(&h, c);
  }
  EXPECT_EQ(order, "PPBP");
  heap_delete(&h);
}

TEST(Turns, FasterMonstersActMoreOftenBetweenThePlayersTurns)
{
  /* A telepathic monster that does not tunnel steps straight at the player,
   * one cell a turn, along an open row. At a tie the player goes first. */
  struct Row {
    const char *name;
    int32_t speed;
    int rests;
    int steps;
  };
  const Row rows[] = {
      {"twice the player's speed", 20, 1, 2},     {"the player's speed", 10, 1, 1},
      {"half the speed, two rests", 5, 2, 1},     {"half the speed, three rests", 5, 3, 2},
      {"speed 7 (step 142), two rests", 7, 2, 2},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Level level(at(5, 10));
    level.open(2, 10, 40, 10);
    level.start();
    character_t *m = level.monster(at(30, 10), NPC_TELE, r.speed);
    for (int i = 0; i < r.rests; i++)
      game_command(&level.g, COMMAND_REST);
    EXPECT_EQ(m->pos.x, 30 - r.steps);
    EXPECT_EQ(level.g.state, GAME_PLAYING);
  }
}

TEST(Turns, ClocksNearTheirLimitAreWoundBackInOrder)
{
  /* Without the wind-back the clocks would pass INT32_MAX within these
   * rests, and a wrapped clock would hand the monster turn after turn. */
  Level level(at(5, 10));
  level.open(2, 10, 40, 10);
  level.start();
  character_t *m = level.monster(at(30, 10), NPC_TELE, 20);
  const int32_t near_limit = INT32_MAX - 250;
  level.g.pc.next_turn = near_limit; /* both queued: their order stays */
  m->next_turn = near_limit;
  for (int i = 0; i < 5; i++)
    game_command(&level.g, COMMAND_REST);
  EXPECT_EQ(m->pos.x, 30 - 10);
  EXPECT_LT(level.g.pc.next_turn, near_limit);
  EXPECT_GE(m->next_turn, level.g.pc.next_turn);
}

TEST(Turns, AMonsterKilledLongAgoSurvivesTheWindBack)
{
  /* Killed early and wound back with everyone since, its clock is far
   * below the others; one more wind-back must not wrap it round. */
  Level level(at(5, 10));
  level.open(2, 10, 40, 10);
  level.start();
  character_t *dead = level.monster(at(30, 10), 0);
  character_t *m = level.monster(at(35, 10), 0);
  level.g.monsters_alive--;
  dead->alive = 0;
  level.g.d.characters[10][30] = nullptr;
  game_command(&level.g, COMMAND_REST); /* the dead one leaves the queue */
  dead->next_turn = INT32_MIN + 50;
  level.g.pc.next_turn = INT32_MAX - 250; /* still the least of the queued */
  m->next_turn = INT32_MAX - 250;
  for (int i = 0; i < 3; i++)
    game_command(&level.g, COMMAND_REST);
  EXPECT_LT(level.g.pc.next_turn, 1000);
  EXPECT_LE(dead->next_turn, level.g.pc.next_turn);
  EXPECT_EQ(level.g.state, GAME_PLAYING);
}

TEST(Wishes, MovingDiggingAndKilling)
{
  enum Occupant { NOBODY, MONSTER, PLAYER };
  struct Row {
    const char *name;
    uint32_t kind;
    uint8_t hardness; /* of the wanted cell */
    Occupant occupant;
    bool enters;
    uint8_t hardness_after;
  };
  const Row rows[] = {
      {"open floor", 0, 0, NOBODY, true, 0},
      {"rock, no tunneller", NPC_SMART | NPC_TELE, ROCK, NOBODY, false, ROCK},
      {"rock, a tunneller grinds it", NPC_TUNNEL, ROCK, NOBODY, false, ROCK - TUNNEL_WEAR},
      {"rock gone in one grind", NPC_TUNNEL, TUNNEL_WEAR, NOBODY, true, 0},
      {"rock one above a grind", NPC_TUNNEL, TUNNEL_WEAR + 1, NOBODY, false, 1},
      {"hardest rock", NPC_TUNNEL | NPC_SMART, 254, NOBODY, false, 254 - TUNNEL_WEAR},
      {"a monster stands there", NPC_ERRATIC, 0, MONSTER, true, 0},
      {"the player stands there", 0, 0, PLAYER, true, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const position_t from = at(20, 10);
    const position_t want = at(21, 10);
    Level level(r.occupant == PLAYER ? want : at(5, 5));
    level.open(from.x, from.y, from.x, from.y);
    level.g.d.hardness[want.y][want.x] = r.hardness;
    level.start();
    character_t *m = level.monster(from, r.kind);
    character_t *victim = r.occupant == MONSTER ? level.monster(want, 0) : &level.g.pc;
    game_apply_wish(&level.g, m, want);

    const position_t now = r.enters ? want : from;
    EXPECT_TRUE(same(m->pos, now));
    EXPECT_EQ(level.g.d.characters[now.y][now.x], m);
    EXPECT_EQ(level.g.d.hardness[want.y][want.x], r.hardness_after);
    if (r.enters) {
      EXPECT_EQ(level.g.d.characters[from.y][from.x], nullptr);
    }
    EXPECT_EQ(victim->alive, r.occupant == NOBODY ? 1 : 0);
    EXPECT_EQ(level.g.state, r.occupant == PLAYER ? GAME_LOST : GAME_PLAYING);
    EXPECT_EQ(level.g.monsters_alive, 1u); /* the mover; a killed monster no longer counts */
  }
}

TEST(Wishes, OwnCellAndTheBorderLeaveTheMonsterWhereItIs)
{
  Level level(at(5, 5));
  level.open(1, 10, 1, 10);
  level.start();
  character_t *m = level.monster(at(1, 10), NPC_TUNNEL);
  for (position_t want : {at(1, 10), at(0, 10), at(1, 20)}) {
    game_apply_wish(&level.g, m, want);
    EXPECT_TRUE(same(m->pos, at(1, 10)));
    EXPECT_EQ(level.g.d.hardness[want.y][want.x], want.x == 1 && want.y == 10 ? 0 : BORDER);
  }
}

TEST(Wishes, ADugCorridorOpensThePlayersView)
{
  /* Rock at (12, 10) hides (13, 10) from the player at (10, 10) until a
   * tunneller breaks through from above and stands in the gap. */
  Level level(at(10, 10));
  level.open(10, 10, 16, 10).open(12, 9, 12, 9);
  level.g.d.hardness[10][12] = TUNNEL_WEAR;
  level.start();
  ASSERT_EQ(level.g.d.pc_sight[10][13], 0);
  character_t *m = level.monster(at(12, 9), NPC_TUNNEL);
  game_apply_wish(&level.g, m, at(12, 10));
  EXPECT_TRUE(same(m->pos, at(12, 10)));
  EXPECT_NE(level.g.d.pc_sight[10][13], 0);
}

TEST(Sight, StraightLinesThroughOpenFloorWithinTheRadius)
{
  /* The player at (10, 10) in an open row 2..30 with one open cell above
   * it at (10, 9) and rock everywhere else. */
  struct Row {
    const char *name;
    int x, y;
    bool seen;
  };
  const Row rows[] = {
      {"the player's own cell", 10, 10, true},
      {"along the row, at the radius", 10 + SIGHT_RADIUS, 10, true},
      {"along the row, one past the radius", 11 + SIGHT_RADIUS, 10, false},
      {"the other way, at the radius", 10 - SIGHT_RADIUS, 10, true},
      {"the wall beside the player", 11, 11, true},
      {"rock behind that wall", 11, 12, false},
      {"the open cell above", 10, 9, true},
      {"the wall above it", 10, 8, true},
      {"behind the wall above", 10, 7, false},
      {"a diagonal whose line crosses rock", 12, 8, false},
  };
  Level level(at(10, 10));
  level.open(2, 10, 30, 10).open(10, 9, 10, 9);
  update_sight(&level.g.d);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(level.g.d.pc_sight[r.y][r.x] != 0, r.seen);
  }
}

TEST(Placement, OnlyOnOpenCellsOutOfSightAndNeverTwoOnACell)
{
  /* Three open cells out of sight, two in sight: five asked, three placed. */
  Level level(at(10, 10));
  level.open(11, 10, 12, 10).open(40, 5, 42, 5);
  level.start(5);
  srand(99);
  game_place_monsters(&level.g, 5);
  ASSERT_EQ(level.g.monster_count, 3u);
  EXPECT_EQ(level.g.monsters_alive, 3u);
  EXPECT_EQ(level.g.state, GAME_PLAYING);
  for (uint32_t i = 0; i < 3; i++) {
    const character_t &m = level.g.monsters[i];
    EXPECT_EQ(m.pos.y, 5);
    EXPECT_GE(m.pos.x, 40);
    EXPECT_LE(m.pos.x, 42);
    EXPECT_EQ(level.g.d.characters[m.pos.y][m.pos.x], &m);
    EXPECT_EQ(m.symbol, MONSTER_SYMBOLS[m.monster->characteristics]);
    EXPECT_GE(m.speed, MONSTER_SPEED_MIN);
    EXPECT_LE(m.speed, MONSTER_SPEED_MAX);
    EXPECT_TRUE(same(m.monster->last_seen, m.pos));
  }
  EXPECT_NE(level.g.monsters[0].pos.x + 0, level.g.monsters[1].pos.x + 0);
  EXPECT_NE(level.g.monsters[1].pos.x + 0, level.g.monsters[2].pos.x + 0);
  EXPECT_NE(level.g.monsters[0].pos.x + 0, level.g.monsters[2].pos.x + 0);
}

/* The player sees every open cell beside it, standing on floor or on
 * rock, under every version of the rules, so no monster starts next to
 * the player: a level's first turn, the player's, is never a kill. Every
 * cell a monster could have is filled. */
TEST(Placement, NoMonsterStartsBesideThePlayer)
{
  for (uint32_t rules = RULES_FIRST; rules <= RULES_LATEST; rules++) {
    SCOPED_TRACE("rules " + std::to_string(rules));
    for (uint32_t seed = 1; seed <= 60; seed++) {
      game_t g;
      ASSERT_TRUE(game_start_as(&g, rules, seed, MAX_MONSTERS, false, nullptr));
      for (uint32_t i = 0; i < g.monster_count; i++) {
        const character_t &m = g.monsters[i];
        ASSERT_GT(std::max(std::abs(m.pos.x - g.pc.pos.x), std::abs(m.pos.y - g.pc.pos.y)), 1)
            << "seed " << seed;
      }
      game_end(&g);
    }
    /* On rock, open all round; in a corridor's bend. */
    for (const position_t p : {at(10, 10), at(30, 5)}) {
      Level level(p);
      level.open(9, 9, 11, 9).open(9, 11, 11, 11).open(9, 10, 9, 10).open(11, 10, 11, 10);
      level.open(30, 6, 30, 8).open(31, 4, 33, 4);
      if (p.x == 10)
        level.g.d.hardness[10][10] = ROCK;
      level.g.rules = rules_version_find(rules);
      level.start(MAX_MONSTERS);
      game_place_monsters(&level.g, MAX_MONSTERS);
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
          EXPECT_EQ(level.g.d.characters[p.y + dy][p.x + dx], dx == 0 && dy == 0 ? &level.g.pc : nullptr);
    }
  }
}

TEST(Placement, NoRoomForAnyMonsterIsAWin)
{
  Level level(at(10, 10));
  level.open(5, 10, 15, 10); /* all of it in sight */
  level.start(3);
  game_place_monsters(&level.g, 3);
  EXPECT_EQ(level.g.monster_count, 0u);
  EXPECT_EQ(level.g.state, GAME_WON);
}

TEST(Fights, ThePlayerKillsByEnteringAndWinsWithTheLastMonster)
{
  Level level(at(10, 10));
  level.open(2, 10, 30, 10);
  level.start();
  level.monster(at(11, 10), 0);
  level.monster(at(13, 10), NPC_TELE); /* steps at the player, one cell a turn */
  game_command(&level.g, COMMAND_EAST);
  EXPECT_TRUE(same(level.g.pc.pos, at(11, 10)));
  EXPECT_TRUE(same(level.g.d.player_pos, at(11, 10)));
  EXPECT_EQ(level.g.monsters[0].alive, 0);
  EXPECT_STREQ(told(level.g).text, "You kill monster 0; 1 left. The last one is to the east.");
  EXPECT_EQ(level.g.state, GAME_PLAYING);
  ASSERT_TRUE(same(level.g.monsters[1].pos, at(12, 10)));

  game_command(&level.g, COMMAND_EAST); /* the player's turn comes first */
  EXPECT_EQ(level.g.state, GAME_WON);
  EXPECT_EQ(level.g.monsters_alive, 0u);
  EXPECT_STREQ(told(level.g).text, "You kill monster 2; 0 left.");
}

TEST(Fights, AMonsterThatReachesThePlayerEndsTheGame)
{
  Level level(at(10, 10));
  level.open(2, 10, 30, 10);
  level.start();
  level.monster(at(12, 10), NPC_TELE | NPC_SMART); /* symbol 3 */
  game_command(&level.g, COMMAND_REST);
  EXPECT_EQ(level.g.state, GAME_PLAYING);
  game_command(&level.g, COMMAND_REST);
  EXPECT_EQ(level.g.state, GAME_LOST);
  EXPECT_EQ(level.g.pc.alive, 0);
  EXPECT_EQ(level.g.d.characters[10][10], &level.g.monsters[0]);
  EXPECT_STREQ(told(level.g).text, "Monster 3 kills you.");

  game_command(&level.g, COMMAND_WEST); /* over: ignored */
  EXPECT_TRUE(same(level.g.pc.pos, at(10, 10)));
}

TEST(Fights, TheMessageTellsThePlayersFateFirstAndSumsUpTheRest)
{
  /* The player at (10, 10) on an open row. Monsters stand at the given
   * columns of it, in the order placed; the player may first step east,
   * and then the wishes are applied, each monster into another's cell
   * (or, with -1, the player's). Kinds pick the symbols: 0 '0', 2 '2',
   * 5 '5', 7 '7', 10 'a'. While the player steps, the smart monsters (1
   * and 5) out of sight stay where they are; a dumb one would wander. */
  struct Monster {
    int x;
    uint32_t kind;
  };
  struct Wish {
    int mover, target;
  };
  struct Row {
    const char *name;
    std::vector<Monster> monsters;
    bool step_east;
    std::vector<Wish> wishes;
    const char *message;
  };
  const Row rows[] = {
      {"one kill told in full",
       {{20, 10}, {21, 0}},
       false,
       {{0, 1}},
       "Monster a kills monster 0; 1 left."},
      {"two of one symbol told apart",
       {{20, 2}, {21, 2}},
       false,
       {{0, 1}},
       "Monster 2 kills another monster 2; 1 left."},
      {"kills by monsters summed up",
       {{20, 0}, {21, 0}, {23, 0}, {24, 0}, {26, 0}, {27, 0}},
       false,
       {{0, 1}, {2, 3}, {4, 5}},
       "3 monsters fell; 3 left."},
      {"the player's fate before the kills that came first",
       {{11, 5}, {20, 0}, {21, 0}, {23, 0}, {24, 0}, {26, 0}, {27, 0}},
       false,
       {{1, 2}, {3, 4}, {5, 6}, {0, -1}},
       "Monster 5 kills you. 3 monsters fell."},
      {"the player's killer and another killer of one symbol",
       {{11, 2}, {20, 2}, {21, 7}},
       false,
       {{1, 2}, {0, -1}},
       "Monster 2 kills you. Another monster 2 kills monster 7."},
      {"one monster that kills twice keeps its words",
       {{12, 2}, {11, 7}},
       false,
       {{0, 1}, {0, -1}},
       "Monster 2 kills you. Monster 2 kills monster 7."},
      {"the player's kill, then a monster's of the same symbol",
       {{11, 1}, {30, 5}, {31, 1}},
       true,
       {{1, 2}},
       "You kill monster 1. Monster 5 kills another monster 1; 1 left."},
      /* The victim first, so that the telepathic 2 next to it acts first
       * and kills the player before the others move. In full the kill at
       * 20 would pass the line's end, so it is summed up. */
      {"a kill too long to tell is summed up",
       {{11, 2}, {12, 2}, {20, 2}, {21, 2}},
       true,
       {{2, 3}},
       "Monster 2 kills you. You kill another monster 2. A monster fell."},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Level level(at(10, 10));
    level.open(2, 10, 40, 10);
    level.start(static_cast<uint32_t>(r.monsters.size()));
    std::vector<character_t *> m;
    for (const Monster &placed : r.monsters)
      m.push_back(level.monster(at(placed.x, 10), placed.kind));
    if (r.step_east)
      game_command(&level.g, COMMAND_EAST);
    for (const Wish &w : r.wishes)
      game_apply_wish(&level.g, m[w.mover], w.target < 0 ? level.g.pc.pos : m[w.target]->pos);
    EXPECT_STREQ(told(level.g).text, r.message);
  }
}

TEST(Words, AMonsterIsToldByItsTraitsAndItsPaceBesideThePlayers)
{
  /* Kinds that catch a bit read as another, a trait left out, or "a"
   * before the vowel of "erratic". */
  struct Row {
    uint32_t kind;
    bool article;
    const char *words;
  };
  const Row rows[] = {
      {0, false, "monster 0"},
      {0, true, "a monster 0"},
      {NPC_TELE | NPC_SMART, true, "a smart telepathic monster 3"},
      {NPC_TUNNEL, false, "tunnelling monster 4"},
      {NPC_ERRATIC, true, "an erratic monster 8"},
      {NPC_ERRATIC | NPC_TELE, true, "a telepathic erratic monster a"},
      {15, true, "a smart telepathic tunnelling erratic monster f"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.words);
    Level level(at(10, 10));
    level.open(2, 10, 30, 10);
    level.start();
    char words[MONSTER_WORDS_SIZE];
    monster_describe(level.monster(at(20, 10), r.kind), r.article, words, sizeof words);
    EXPECT_STREQ(words, r.words);
  }
  /* Each band's edges: the player's speed is 10. */
  const std::vector<std::pair<int32_t, const char *>> paces = {
      {MONSTER_SPEED_MIN, "half as fast as you"},
      {6, "slower than you"},
      {9, "slower than you"},
      {PC_SPEED, "as fast as you"},
      {11, "faster than you"},
      {19, "faster than you"},
      {MONSTER_SPEED_MAX, "twice as fast as you"}};
  for (const auto &[speed, pace] : paces)
    EXPECT_STREQ(monster_pace(speed), pace) << "speed " << speed;
}

TEST(Commands, ThoseThatTakeNoTimeLeaveTheMonstersStill)
{
  struct Row {
    const char *name;
    command_t command;
    const char *message;
  };
  const Row rows[] = {
      {"into rock", COMMAND_NORTH, "Rock blocks the way."},
      {"up where there is no staircase", COMMAND_UPSTAIRS, "There is no staircase up here."},
      {"down where there is no staircase", COMMAND_DOWNSTAIRS, "There is no staircase down here."},
      {"a key that means nothing", COMMAND_NONE, ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Level level(at(10, 10));
    level.open(2, 10, 30, 10);
    level.start();
    character_t *m = level.monster(at(20, 10), NPC_TELE);
    game_command(&level.g, r.command);
    EXPECT_STREQ(told(level.g).text, r.message);
    EXPECT_TRUE(same(level.g.pc.pos, at(10, 10)));
    EXPECT_TRUE(same(m->pos, at(20, 10)));
    EXPECT_EQ(level.g.state, GAME_PLAYING);
  }
}

TEST(Commands, QuitEndsTheGame)
{
  Level level(at(10, 10));
  level.start();
  level.monster(at(30, 10), 0);
  game_command(&level.g, COMMAND_QUIT);
  EXPECT_EQ(level.g.state, GAME_QUIT);
}

TEST(Commands, AStaircaseLeadsToAFreshLevelWithFreshMonsters)
{
  struct Row {
    const char *name;
    uint32_t rules;
    const char *message;
  };
  const Row rows[] = {
      {"the first rules", 1,
       "Kill the 4 monsters! Move hjklyubn/arrows, rest ., stairs < >, quit Q."},
      {"the second rules tell the depth", 2,
       "Depth 2: kill the 4 monsters. Move hjklyubn, run HJKLYUBN, help ?."},
      {"the latest rules the staircase taken", RULES_LATEST,
       "Down to depth 2: 4 monsters to kill. Move hjklyubn, run HJKLYUBN, help ?."},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Level level(at(10, 10));
    level.open(2, 10, 30, 10);
    level.g.rules = rules_version_find(r.rules);
    level.g.d.downstair_count = 1;
    level.g.d.downstair_list = static_cast<position_t *>(malloc(sizeof(position_t)));
    level.g.d.downstair_list[0] = at(10, 10);
    level.g.monsters_wanted = 4;
    level.start(4);
    level.monster(at(20, 10), 0);
    const uint32_t levels = level.g.levels;

    srand(5); /* a level whose player stands on no staircase */
    game_command(&level.g, COMMAND_DOWNSTAIRS);
    const game_t &g = level.g;
    EXPECT_GE(g.d.room_count, MIN_ROOMS); /* a generated level */
    EXPECT_TRUE(same(g.pc.pos, g.d.player_pos));
    EXPECT_EQ(g.d.characters[g.pc.pos.y][g.pc.pos.x], &g.pc);
    EXPECT_EQ(g.monster_count, 4u);
    EXPECT_EQ(g.monsters_alive, 4u);
    EXPECT_EQ(g.levels, levels + 1) << "a new level, drawn whole";
    for (uint32_t i = 0; i < g.monster_count; i++) {
      const position_t p = g.monsters[i].pos;
      EXPECT_EQ(g.d.hardness[p.y][p.x], 0);
      EXPECT_EQ(g.d.pc_sight[p.y][p.x], 0);
      EXPECT_EQ(g.d.characters[p.y][p.x], &g.monsters[i]);
    }
    ASSERT_EQ(stairs_on(&g.d, g.pc.pos.y, g.pc.pos.x), 0u);
    EXPECT_STREQ(told(g).text, r.message);
  }
}

TEST(Commands, ArrivingOnAStaircaseSaysSoAfterTheGreeting)
{
  /* The first seeds whose first level puts the player on a staircase. The
   * first rules' greeting says nothing of it. */
  bool found[2] = {false, false};
  for (uint32_t seed = 1; seed < 2000 && !(found[0] && found[1]); seed++) {
    game_t g;
    ASSERT_TRUE(game_start(&g, seed, 3, false));
    const uint32_t stairs = stairs_on(&g.d, g.pc.pos.y, g.pc.pos.x);
    const bool up = (stairs & STAIR_UP) != 0;
    if (stairs != 0 && !found[up]) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      found[up] = true;
      EXPECT_EQ(std::string(told(g).text), "Depth 1: kill the " + std::to_string(g.monsters_alive) +
                                            " monsters. " +
                                            (up ? "A staircase leads up here: < to climb."
                                                : "A staircase leads down here: > to descend."));
      game_t old;
      ASSERT_TRUE(game_start_as(&old, RULES_FIRST, seed, 3, false, nullptr));
      EXPECT_EQ(std::string(told(old).text).find("staircase"), std::string::npos);
      game_end(&old);
    }
    game_end(&g);
  }
  EXPECT_TRUE(found[0] && found[1]);
}

TEST(Commands, TheScoreCountsThePlayersKillsTurnsAndDepth)
{
  Level level(at(10, 10));
  level.open(2, 10, 30, 10);
  for (position_t **list : {&level.g.d.upstair_list, &level.g.d.downstair_list}) {
    *list = static_cast<position_t *>(malloc(sizeof(position_t)));
    **list = at(11, 10);
  }
  level.g.d.upstair_count = level.g.d.downstair_count = 1;
  level.g.monsters_wanted = 2;
  level.start();
  game_t &g = level.g;
  character_t *prey = level.monster(at(11, 10), 0);
  character_t *a = level.monster(at(20, 10), 0);
  character_t *b = level.monster(at(21, 10), 0);
  EXPECT_EQ(g.depth, 1u);

  game_apply_wish(&g, b, a->pos);     /* one monster kills another: not the player's */
  game_command(&g, COMMAND_NORTH);    /* rock: no turn */
  game_command(&g, COMMAND_UPSTAIRS); /* no staircase underfoot: no turn */
  EXPECT_EQ(g.kills, 0u);
  EXPECT_EQ(g.player_turns, 0u);
  game_command(&g, COMMAND_EAST);
  EXPECT_EQ(prey->alive, 0);
  EXPECT_EQ(g.kills, 1u);
  game_command(&g, COMMAND_REST);
  EXPECT_EQ(g.player_turns, 2u);

  game_command(&g, COMMAND_DOWNSTAIRS);
  EXPECT_EQ(g.depth, 2u);
  EXPECT_EQ(g.player_turns, 3u);
  EXPECT_EQ(g.kills, 1u) << "kills are the whole game's";
  EXPECT_EQ(g.monster_count, 2u) << "the new level's monsters, as asked for";
}

TEST(Commands, UpStopsAtTheFirstLevelAndEveryStaircaseIsANewLevel)
{
  /* Each step names what it would catch: < taking the depth below 1, or a
   * level change that the screen would not see. */
  Level level(at(10, 10));
  level.open(2, 10, 30, 10);
  level.g.d.downstair_count = 1;
  level.g.d.downstair_list = static_cast<position_t *>(malloc(sizeof(position_t)));
  level.g.d.downstair_list[0] = at(10, 10);
  level.g.monsters_wanted = 1;
  level.start(1);
  level.monster(at(30, 10), 0); /* far off: the game goes on */
  game_t &g = level.g;
  const auto staircase_here = [&](bool up) {
    position_t *&list = up ? g.d.upstair_list : g.d.downstair_list;
    uint16_t &count = up ? g.d.upstair_count : g.d.downstair_count;
    free(list);
    list = static_cast<position_t *>(malloc(sizeof(position_t)));
    list[0] = g.pc.pos;
    count = 1;
  };
  struct Step {
    const char *name;
    command_t command;
    uint32_t depth, levels;
  };
  const Step steps[] = {
      {"the start", COMMAND_NONE, 1, 1},
      {"a rest is no new level", COMMAND_REST, 1, 1},
      {"down one", COMMAND_DOWNSTAIRS, 2, 2},
      {"down another", COMMAND_DOWNSTAIRS, 3, 3},
      {"up one", COMMAND_UPSTAIRS, 2, 4},
      {"up to the first", COMMAND_UPSTAIRS, 1, 5},
      {"up from the first: another first level", COMMAND_UPSTAIRS, 1, 6},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    if (step.command == COMMAND_UPSTAIRS || step.command == COMMAND_DOWNSTAIRS)
      staircase_here(step.command == COMMAND_UPSTAIRS);
    game_command(&g, step.command);
    ASSERT_EQ(g.state, GAME_PLAYING);
    EXPECT_EQ(g.depth, step.depth);
    EXPECT_EQ(g.levels, step.levels);
  }
}

TEST(Commands, SteppingOntoAStaircaseSaysWhichWayItLeads)
{
  /* The player's symbol covers the staircase, so the message line names it. */
  struct Row {
    const char *name;
    bool up;
    const char *message;
  };
  const Row rows[] = {
      {"up", true, "A staircase leads up here: < to climb."},
      {"down", false, "A staircase leads down here: > to descend."},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Level level(at(10, 10));
    level.open(2, 10, 30, 10);
    position_t *stair = static_cast<position_t *>(malloc(sizeof(position_t)));
    *stair = at(11, 10);
    (r.up ? level.g.d.upstair_list : level.g.d.downstair_list) = stair;
    (r.up ? level.g.d.upstair_count : level.g.d.downstair_count) = 1;
    level.start();
    level.monster(at(30, 10), 0);
    game_command(&level.g, COMMAND_EAST);
    EXPECT_TRUE(same(level.g.pc.pos, at(11, 10)));
    EXPECT_STREQ(told(level.g).text, r.message);
    game_command(&level.g, COMMAND_WEST);
    EXPECT_STREQ(told(level.g).text, "") << "the message goes once the player steps off";
  }
}

TEST(Game, RulesHoldTurnByTurnAndOneSeedGivesOneGame)
{
  const std::vector<int> keys = wandering_keys();
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    game_t first, second;
    const size_t used = play(&first, seed, 12, keys, true);
    const std::string end = snapshot(first);
    game_end(&first);
    EXPECT_EQ(play(&second, seed, 12, keys, false), used);
    EXPECT_EQ(snapshot(second), end);
    game_end(&second);
  }
}

TEST(Game, ALevelHeldInMemoryGivesTheGameOfTheSaveFile)
{
  /* A level saved, then played from the save file and from a copy of its
   * bytes: the same monsters, the same moves, the same end. */
  TempDir home;
  ScopedHome scoped(home.path());
  std::filesystem::create_directory(home.save_dir());
  dungeon_t level = {};
  srand(77);
  gen_random_dungeon(&level);
  save_dungeon(&level);
  free_dungeon(&level);
  const std::string bytes = read_text(home.save_file());
  ASSERT_EQ(parse_dungeon(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &level),
            nullptr);

  /* One game after the other: they draw from the one random stream. */
  const std::vector<int> keys = wandering_keys();
  game_t g;
  ASSERT_TRUE(game_start(&g, 9, 12, true));
  for (int key : keys)
    game_command(&g, command_for_key(key));
  const std::string from_file = snapshot(g);
  game_end(&g);
  ASSERT_TRUE(game_start_on(&g, 9, 12, &level));
  EXPECT_EQ(level.room_list, nullptr) << "the game took the level's lists";
  for (int key : keys)
    game_command(&g, command_for_key(key));
  EXPECT_EQ(snapshot(g), from_file);
  game_end(&g);
}

TEST(Game, ZeroMonstersIsWonAtOnce)
{
  game_t g;
  ASSERT_TRUE(game_start(&g, 5, 0, false));
  EXPECT_EQ(g.state, GAME_WON);
  game_end(&g);
}

} // namespace

namespace {

TEST(FairStart, NoGameRestedThroughIsLostInItsFirstTurns)
{
  /* The first rules lose some of these very games early: the sweep can
   * tell a fair start from an unfair one. */
  int unfair = 0;
  for (uint32_t seed = 1; seed <= 200; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (uint32_t rules :
         {static_cast<uint32_t>(RULES_FIRST), static_cast<uint32_t>(RULES_LATEST)}) {
      game_t g;
      ASSERT_TRUE(game_start_as(&g, rules, seed, DEFAULT_MONSTERS, false, nullptr));
      EXPECT_EQ(g.monster_count, static_cast<uint32_t>(DEFAULT_MONSTERS));
      while (g.state == GAME_PLAYING && g.player_turns < FAIR_START_TURNS)
        game_command(&g, COMMAND_REST);
      if (rules == RULES_LATEST)
        EXPECT_NE(g.state, GAME_LOST) << "lost on turn " << g.player_turns;
      else
        unfair += g.state == GAME_LOST;
      game_end(&g);
    }
  }
  EXPECT_GT(unfair, 0);
}

TEST(FairStart, MovesToThePlayerCountTheRockATunnellerGrinds)
{
  /* The player at (10, 10), floor to (12, 10), one cell of rock of the
   * row's hardness at (13, 10), floor at (14, 10), and the hardest rock
   * round it all (3 moves a cell), so that going round costs 6. */
  struct Row {
    const char *name;
    uint8_t hardness;
    uint32_t moves; /* from (14, 10) */
  };
  const Row rows[] = {
      {"floor", 0, 4},
      {"the softest rock: one grind", 1, 4},
      {"one grind exactly", TUNNEL_WEAR, 4},
      {"one over: two grinds", TUNNEL_WEAR + 1, 5},
      {"two grinds exactly", 2 * TUNNEL_WEAR, 5},
      {"three grinds: going round is as short", 2 * TUNNEL_WEAR + 1, 6},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Level level(at(10, 10));
    for (int y = 1; y < MAP_HEIGHT - 1; y++) {
      for (int x = 1; x < MAP_WIDTH - 1; x++)
        level.g.d.hardness[y][x] = 254;
    }
    level.open(10, 10, 12, 10).open(14, 10, 14, 10);
    level.g.d.hardness[10][13] = r.hardness;
    uint32_t moves[MAP_HEIGHT][MAP_WIDTH];
    game_moves_to_player(&level.g.d, moves, 20);
    EXPECT_EQ(moves[10][14], r.moves);
    EXPECT_EQ(moves[10][11], 1u);
    EXPECT_EQ(moves[10][10], 0u);
    game_moves_to_player(&level.g.d, moves, 5);
    EXPECT_EQ(moves[10][14], min(r.moves, 5u)) << "counted up to the limit";
  }
}

TEST(FairStart, MonstersStartOnlyWhereTheFastestNeedsMoreThanTheFirstTurns)
{
  /* A corridor east of the player at (10, 10), rock all round (2 moves a
   * cell, so no way through it is shorter): the fastest monster makes 2
   * moves a turn, so 11 moves is the nearest fair start, (21, 10). The
   * player sees to (18, 10): (19, 10) and (20, 10) are out of sight but
   * too near under the latest rules, and taken under the first. */
  ASSERT_EQ(game_fair_start_moves(), 11u);
  for (uint32_t rules : {static_cast<uint32_t>(RULES_FIRST), static_cast<uint32_t>(RULES_LATEST)}) {
    SCOPED_TRACE("rules " + std::to_string(rules));
    Level level(at(10, 10));
    level.open(10, 10, 60, 10);
    level.g.rules = rules_version_find(rules);
    level.start(60);
    srand(3);
    game_place_monsters(&level.g, 60);
    const uint32_t nearest = rules == RULES_FIRST ? 19 : 21;
    EXPECT_EQ(level.g.monster_count, 60 - nearest + 1);
    for (uint32_t i = 0; i < level.g.monster_count; i++)
      EXPECT_GE(level.g.monsters[i].pos.x, nearest);
  }
}

TEST(Disturb, AMonsterComingIntoViewIsToldAndDisturbsOnlyUnderTheLatestRules)
{
  /* The player at (10, 10) sees along the row to (18, 10). A telepathic
   * monster (2) at (20, 10) steps one cell a rest: out of sight after the
   * first, in sight after the second, still in sight after the third. */
  struct Row {
    const char *name;
    uint32_t rules;
    const char *second; /* the message of the second rest */
    bool disturbed;
  };
  const Row rows[] = {
      {"the first rules say nothing", RULES_FIRST, "", false},
      {"the latest say so", RULES_LATEST, "A telepathic monster 2 comes into view.", true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Level level(at(10, 10));
    level.open(2, 10, 40, 10);
    level.g.rules = rules_version_find(r.rules);
    level.start();
    level.monster(at(20, 10), NPC_TELE);
    game_command(&level.g, COMMAND_REST);
    EXPECT_FALSE(level.g.disturbed);
    game_command(&level.g, COMMAND_REST);
    EXPECT_STREQ(told(level.g).text, r.second);
    EXPECT_EQ(level.g.disturbed, r.disturbed);
    game_command(&level.g, COMMAND_REST);
    EXPECT_STREQ(told(level.g).text, "") << "once in view, it is news no more";
    EXPECT_FALSE(level.g.disturbed);
  }
}

TEST(Disturb, TheMessageNamesTheTraitsOrCountsTheMonsters)
{
  /* A room of rows 9 to 11. From (10, 10) the player cannot see (18, 9)
   * or (18, 11), 65 squared cells off; one step east, they are 50 off and
   * in view, wherever the monsters' own moves take them. */
  struct Row {
    const char *name;
    std::vector<uint32_t> kinds;
    const char *message;
  };
  const Row rows[] = {
      {"no trait", {0}, "A monster 0 comes into view."},
      {"one trait", {NPC_SMART}, "A smart monster 1 comes into view."},
      {"all four, in order",
       {0xf},
       "A smart telepathic tunnelling erratic monster f comes into view."},
      {"a trait with a vowel", {NPC_ERRATIC}, "An erratic monster 8 comes into view."},
      {"two at once", {NPC_TELE, NPC_SMART}, "2 monsters come into view."},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Level level(at(10, 10));
    level.open(2, 9, 40, 11);
    level.start();
    for (size_t i = 0; i < r.kinds.size(); i++)
      level.monster(at(18, i == 0 ? 9 : 11), r.kinds[i]);
    ASSERT_EQ(level.g.d.pc_sight[9][18] + level.g.d.pc_sight[11][18], 0);
    srand(1);
    game_command(&level.g, COMMAND_EAST);
    EXPECT_STREQ(told(level.g).text, r.message);
    EXPECT_TRUE(level.g.disturbed);
  }
}

} // namespace

namespace {

TEST(Runs, StopWhereThereIsSomethingWorthStoppingFor)
{
  /* The player at (10, 10) runs east along a corridor on row 10 to
   * (40, 10); each row adds one thing on the way. */
  enum Extra { NONE, FORK, ROOM, STAIRS, WATCHER, BESIDE };
  struct Row {
    const char *name;
    Extra extra;
    int stop_x; /* where the run ends */
    const char *message;
  };
  const Row rows[] = {
      {"a wall ahead", NONE, 40, ""},
      {"a side corridor north at 20: a fork", FORK, 20, ""},
      {"a room from 25 on: its doorway", ROOM, 25, ""},
      {"a staircase at 17", STAIRS, 17, "A staircase leads down here: > to descend."},
      {"a monster that stands still at 36 comes into view", WATCHER, 28,
       "A smart monster 1 comes into view."},
      {"a monster already in view: one step", BESIDE, 11, ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Level level(at(10, 10));
    level.open(10, 10, 40, 10);
    if (r.extra == FORK)
      level.open(20, 5, 20, 9);
    if (r.extra == ROOM)
      level.open(25, 7, 35, 13);
    if (r.extra == STAIRS) {
      level.g.d.downstair_count = 1;
      level.g.d.downstair_list = static_cast<position_t *>(malloc(sizeof(position_t)));
      level.g.d.downstair_list[0] = at(17, 10);
    }
    level.g.d.room_count = r.extra == ROOM ? 1 : 0;
    level.g.d.room_list = static_cast<room_t *>(malloc(sizeof(room_t)));
    level.g.d.room_list[0] = {.x = 25, .y = 7, .w = 11, .h = 7};
    level.open(50, 3, 50, 3); /* a cell of its own for a monster out of the way */
    level.start();
    /* A smart monster out of sight heads for where it last saw the
     * player, its own cell at first: it stands still. */
    const position_t watcher = r.extra == BESIDE    ? at(14, 10)
                               : r.extra == WATCHER ? at(36, 10)
                                                    : at(50, 3);
    level.monster(watcher, NPC_SMART);
    game_command(&level.g, COMMAND_RUN_EAST);
    EXPECT_TRUE(same(level.g.pc.pos, at(r.stop_x, 10)));
    EXPECT_EQ(level.g.player_turns, static_cast<uint32_t>(r.stop_x - 10)) << "a turn a step";
    EXPECT_STREQ(told(level.g).text, r.message);
    EXPECT_EQ(level.g.disturbed, r.extra == WATCHER);
    EXPECT_NE(level.g.events.glimpsed[10][19], 0) << "what the run passed was seen";
  }
}

TEST(Runs, OtherWaysAndTheirLimits)
{
  struct Row {
    const char *name;
    uint32_t rules;
    command_t command;
    position_t end;
    uint32_t turns;
    const char *message;
  };
  const Row rows[] = {
      {"west to the wall", RULES_LATEST, COMMAND_RUN_WEST, at(2, 10), 8, ""},
      {"north-east along a diagonal", RULES_LATEST, COMMAND_RUN_NORTHEAST, at(13, 7), 3, ""},
      {"into rock at once: no turn", RULES_LATEST, COMMAND_RUN_SOUTH, at(10, 10), 0,
       "Rock blocks the way."},
      {"the first rules know no runs", RULES_FIRST, COMMAND_RUN_WEST, at(10, 10), 0, ""},
      {"a long rest lasts its bound", RULES_LATEST, COMMAND_REST_LONG, at(10, 10), RUN_TURNS_MAX,
       "You rested 100 turns; nothing came."},
      {"nor long rests", RULES_FIRST, COMMAND_REST_LONG, at(10, 10), 0, ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    /* West of the player a corridor, north-east a diagonal of three. */
    Level level(at(10, 10));
    level.open(2, 10, 10, 10).open(11, 9, 11, 9).open(12, 8, 12, 8).open(13, 7, 13, 7);
    level.open(50, 5, 50, 5);
    level.g.rules = rules_version_find(r.rules);
    level.start();
    level.monster(at(50, 5), NPC_SMART); /* out of sight, and stays there */
    game_command(&level.g, r.command);
    EXPECT_TRUE(same(level.g.pc.pos, r.end));
    EXPECT_EQ(level.g.player_turns, r.turns);
    EXPECT_STREQ(told(level.g).text, r.message);
  }
}

TEST(Runs, ALongRestEndsWhenAMonsterComesIntoView)
{
  /* A telepathic monster at (30, 10) steps one cell a turn toward the
   * player at (10, 10), who sees to (18, 10): twelve turns. */
  Level level(at(10, 10));
  level.open(2, 10, 40, 10);
  level.start();
  level.monster(at(30, 10), NPC_TELE);
  game_command(&level.g, COMMAND_REST_LONG);
  EXPECT_EQ(level.g.player_turns, 12u);
  EXPECT_TRUE(level.g.disturbed);
  EXPECT_STREQ(told(level.g).text, "A telepathic monster 2 comes into view.");
  game_command(&level.g, COMMAND_REST_LONG);
  EXPECT_EQ(level.g.player_turns, 13u) << "with a monster in view, one turn only";
}

} // namespace

/* A game between two keys taken up from its records is refused when the
 * rules could not have reached them, and only then: a --load game keeps
 * the border and the player's start cell its level began with. */
TEST(Resume, OnlyWhatTheRulesCanReachIsTakenUp)
{
  game_t g;
  ASSERT_TRUE(game_start(&g, 11, 12, false));
  for (command_t c : {COMMAND_REST, COMMAND_REST, COMMAND_EAST, COMMAND_REST})
    game_command(&g, c);
  ASSERT_EQ(g.state, GAME_PLAYING);
  ASSERT_EQ(game_resume_fault(&g, nullptr), nullptr);
  const position_t pc = g.pc.pos;
  dungeon_t first = g.d; /* the level as a --load game would have begun on it */
  first.player_pos = pc;
  uint32_t dead = 0;
  for (uint32_t i = 0; i < g.monster_count; i++)
    dead += g.monsters[i].alive == 0;
  const game_t kept = g;
  struct Row {
    const char *name;
    std::function<void(game_t &, dungeon_t &)> damage;
    bool on_first;     /* judged as a --load game begun on first */
    const char *fault; /* null: taken up */
  } rows[] = {
      {"the player on rock", [](game_t &h, dungeon_t &) { h.d.hardness[h.pc.pos.y][h.pc.pos.x] = 9; },
       false, "the player stands on rock"},
      {"the player on rock where a --load game began",
       [](game_t &h, dungeon_t &f) { f.hardness[h.pc.pos.y][h.pc.pos.x] = 9; h.d.hardness[h.pc.pos.y][h.pc.pos.x] = 9; },
       true, nullptr},
      {"on that rock after a staircase",
       [](game_t &h, dungeon_t &) {
         h.d.hardness[h.pc.pos.y][h.pc.pos.x] = 9;
         h.levels = 2;
         h.player_turns++;
       },
       true, "the player stands on rock"},
      {"the player on the border",
       [](game_t &h, dungeon_t &) {
         h.d.characters[h.pc.pos.y][h.pc.pos.x] = nullptr;
         h.pc.pos = h.d.player_pos = at(0, 5);
       },
       false, "the player stands on rock or on the border"},
      {"the border opened", [](game_t &h, dungeon_t &) { h.d.hardness[0][7] = 0; }, false,
       "the level's border is opened"},
      {"the border as a --load game's level had it",
       [](game_t &h, dungeon_t &f) { h.d.hardness[0][7] = f.hardness[0][7] = 0; }, true, nullptr},
      {"that border on a level after it",
       [](game_t &h, dungeon_t &f) {
         h.d.hardness[0][7] = f.hardness[0][7] = 0;
         h.levels = 2;
         h.player_turns++;
       },
       true, "the level's border is opened"},
      {"every turn a kill", [](game_t &h, dungeon_t &) { h.kills = h.player_turns; }, false,
       "do not fit together"},
      {"more kills than the dead", [dead](game_t &h, dungeon_t &) { h.kills = dead + 1; }, false,
       "do not fit together"},
      {"a kill on every turn but the staircases'",
       [](game_t &h, dungeon_t &) {
         h.levels = 3;
         h.depth = 2;
         h.kills = h.player_turns - 2;
       },
       false, "do not fit together"},
      {"kills of the levels before",
       [](game_t &h, dungeon_t &) {
         h.levels = 2;
         h.depth = 2;
         h.kills = h.player_turns - 2;
       },
       false, nullptr},
      {"depth 2 without a staircase", [](game_t &h, dungeon_t &) { h.depth = 2; }, false,
       "do not fit together"},
      {"a table of zeros",
       [](game_t &h, dungeon_t &) { memset(&h.random.words[1], 0, 4 * (RANDOM_STATE_WORDS - 1)); },
       false, "its random generator's state is damaged"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    game_t h = kept;
    dungeon_t f = first;
    r.damage(h, f);
    const char *fault = game_resume_fault(&h, r.on_first ? &f : nullptr);
    if (r.fault)
      EXPECT_NE(fault ? std::string(fault).find(r.fault) : std::string::npos, std::string::npos)
          << (fault ? fault : "taken up");
    else
      EXPECT_EQ(fault, nullptr) << fault;
  }
  game_end(&g);
}

/* A stop cuts every command short before the next monster's turn, however
 * long the command would run; without one, nothing is cut. */
TEST(Stop, ACommandStopsBeforeTheNextMonstersTurn)
{
  for (command_t c : {COMMAND_REST_LONG, COMMAND_RUN_EAST, COMMAND_REST}) {
    SCOPED_TRACE(c);
    game_t g;
    ASSERT_TRUE(game_start(&g, 11, MAX_MONSTERS, false));
    game_command(&g, COMMAND_REST);
    EXPECT_FALSE(g.cut);
    const uint32_t turns = g.player_turns;
    std::vector<int32_t> clocks;
    for (uint32_t i = 0; i < g.monster_count; i++)
      clocks.push_back(g.monsters[i].next_turn);
    *game_stop_flag() = 1;
    game_command(&g, c);
    *game_stop_flag() = 0;
    EXPECT_TRUE(g.cut);
    EXPECT_LE(g.player_turns, turns + 1);
    for (uint32_t i = 0; i < g.monster_count; i++)
      EXPECT_EQ(g.monsters[i].next_turn, clocks[i]) << "monster " << i << " took a turn";
    game_end(&g);
  }
}
