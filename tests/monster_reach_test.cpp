/*
 * What the player can know of the monsters before a move: the moves each
 * makes before the player's next, the cells it could step onto, hearing,
 * the ways, and the monsters left when few are. Played games check that
 * what is foretold holds and that nobody dies unwarned under the rules
 * that hear; small levels show each rule.
 */
#include "monster_reach.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game_level.h"
#include "keys.h"
#include "shown_game.h"

namespace {

constexpr uint32_t HEARING_RULES = 3;

/* A random player's command: mostly moves, some rests, runs and stairs. */
command_t random_command(uint32_t *state)
{
  *state = *state * 1103515245u + 12345u;
  const uint32_t r = (*state >> 16) % 40;
  if (r < 24)
    return static_cast<command_t>(COMMAND_NORTHWEST + r % 8);
  if (r < 30)
    return COMMAND_REST;
  if (r < 34)
    return static_cast<command_t>(COMMAND_RUN_NORTHWEST + r % 8);
  if (r < 36)
    return COMMAND_REST_LONG;
  return r < 38 ? COMMAND_DOWNSTAIRS : COMMAND_UPSTAIRS;
}

/* Whether the player was shown or told of m before the command: in view
 * or heard. */
bool noticed(const game_t &g, const character_t &m)
{
  return g.d.pc_sight[m.pos.y][m.pos.x] != 0 || game_hears(&g, &m);
}

TEST(Foretold, MovesAndReachHoldForEveryMonsterOfPlayedGames)
{
  /* Before each command of one turn, each monster's moves and reach are
   * foretold; after it, its clock has moved by that many steps and it
   * stands on its own cell or one of its reach. */
  uint64_t checked = 0;
  for (uint32_t seed = 1; seed <= 30; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    game_t g;
    ASSERT_TRUE(game_start_as(&g, HEARING_RULES, seed, 20, false, nullptr));
    uint32_t keys = seed;
    for (int n = 0; n < 300 && g.state == GAME_PLAYING; n++) {
      command_t cmd = random_command(&keys);
      if (cmd >= COMMAND_RUN_NORTHWEST || cmd == COMMAND_UPSTAIRS || cmd == COMMAND_DOWNSTAIRS)
        cmd = COMMAND_REST;
      std::vector<uint32_t> moves(g.monster_count);
      std::vector<int32_t> clock(g.monster_count);
      static uint8_t reach[MAX_MONSTERS][MAP_HEIGHT][MAP_WIDTH];
      for (uint32_t i = 0; i < g.monster_count; i++) {
        const character_t &m = g.monsters[i];
        moves[i] = game_moves_before_next(&g, &m);
        clock[i] = m.next_turn;
        memset(reach[i], 0, sizeof reach[i]);
        game_reach(&g, &m, reach[i]);
      }
      const uint32_t turns = g.player_turns;
      uint8_t hardness[MAP_HEIGHT][MAP_WIDTH];
      memcpy(hardness, g.d.hardness, sizeof hardness);
      std::vector<position_t> from(g.monster_count);
      for (uint32_t i = 0; i < g.monster_count; i++)
        from[i] = g.monsters[i].pos;
      game_command(&g, cmd);
      if (g.player_turns != turns + 1 || g.state != GAME_PLAYING)
        continue; /* a move into rock, nobody moved; or the turn cut short */
      for (uint32_t i = 0; i < g.monster_count; i++) {
        const character_t &m = g.monsters[i];
        if (!m.alive)
          continue;
        EXPECT_EQ((m.next_turn - clock[i]) / turn_step(m.speed), static_cast<int32_t>(moves[i]));
        /* Rock another monster dug open on the way is the one thing the
         * reach could not foretell. */
        const bool dug = hardness[m.pos.y][m.pos.x] != 0;
        EXPECT_TRUE(same(m.pos, from[i]) || reach[i][m.pos.y][m.pos.x] || dug);
        checked++;
      }
    }
    game_end(&g);
  }
  EXPECT_GT(checked, 10000u);
}

TEST(Foretold, NoDeathComesUnwarnedUnderTheRulesThatHear)
{
  /* Random play, runs and long rests too: every killer was in view or
   * heard as the fatal command began. The rules before hearing lose some
   * of these games to a monster the player had no word of. */
  uint32_t unwarned[2] = {0, 0};
  uint32_t deaths[2] = {0, 0};
  for (uint32_t seed = 1; seed <= 100; seed++) {
    for (uint32_t rules : {2u, HEARING_RULES}) {
      const bool hearing = rules == HEARING_RULES;
      SCOPED_TRACE("seed " + std::to_string(seed) + ", rules " + std::to_string(rules));
      game_t g;
      ASSERT_TRUE(game_start_as(&g, rules, seed, 20, false, nullptr));
      uint32_t keys = seed * 7;
      std::vector<uint8_t> was_noticed(MAX_MONSTERS);
      while (g.state == GAME_PLAYING && g.player_turns < 400) {
        for (uint32_t i = 0; i < g.monster_count; i++)
          was_noticed[i] = g.monsters[i].alive && noticed(g, g.monsters[i]);
        const command_t cmd = random_command(&keys);
        /* A run or a long rest stops before any step with a monster
         * noticed, so its steps begin as a single move would. */
        game_command(&g, cmd);
        if (g.state == GAME_LOST) {
          deaths[hearing]++;
          const auto killer = static_cast<uint32_t>(g.events.pc_killer - g.monsters);
          if (!was_noticed[killer])
            unwarned[hearing]++;
        }
      }
      game_end(&g);
    }
  }
  EXPECT_GT(deaths[1], 20u);
  EXPECT_EQ(unwarned[1], 0u);
  EXPECT_GT(unwarned[0], 0u);
}

TEST(Foretold, MovesBeforeTheNextMoveFollowTheClocks)
{
  struct Row {
    const char *name;
    int32_t speed;
    int32_t due; /* after the player's clock */
    uint32_t moves;
  };
  const Row rows[] = {
      {"twice the player's speed, due now", 20, 0, 2},
      {"twice the speed, due half a step on", 20, 50, 1},
      {"speed 19, due late in its step", 19, 49, 1},
      {"speed 19, due at once", 19, 0, 2},
      {"the player's speed", 10, 0, 1},
      {"half the speed, due now", 5, 0, 1},
      {"half the speed, due at the player's next move", 5, 100, 0},
      {"a slow one due after it", 5, 150, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Level level(at(10, 10));
    level.open(2, 10, 30, 10);
    level.start();
    character_t *m = level.monster(at(20, 10), 0, r.speed);
    m->next_turn = level.g.pc.next_turn + r.due;
    EXPECT_EQ(game_moves_before_next(&level.g, m), r.moves);
  }
}

TEST(Foretold, ReachIsTheCellsOpenOrDugWithinTheMoves)
{
  /* Floor along row 10 from column 10 to 20; the rock above it at
   * (15, 9) is soft (one move to dig), at (16, 9) hard (three). */
  Level level(at(10, 10));
  level.open(10, 10, 20, 10);
  level.g.d.hardness[9][15] = 40;
  level.g.d.hardness[9][16] = 200;
  level.start();
  character_t *walker = level.monster(at(15, 10), 0, 20);
  uint8_t reach[MAP_HEIGHT][MAP_WIDTH] = {};
  game_reach(&level.g, walker, reach);
  std::string row;
  for (int y = 8; y <= 11; y++) {
    for (int x = 12; x <= 18; x++)
      row += reach[y][x] ? '*' : '.';
    row += '/';
  }
  EXPECT_EQ(row, "......./......./.**.**./......./");

  level.g.d.characters[10][15] = nullptr;
  walker->alive = 0;
  character_t *digger = level.monster(at(14, 10), NPC_TUNNEL, 20);
  memset(reach, 0, sizeof reach);
  game_reach(&level.g, digger, reach);
  /* Two moves: any rock of 85 or less beside it, and floor or soft rock a
   * cell beyond; the hard cell needs three. */
  EXPECT_TRUE(reach[9][15]);
  EXPECT_TRUE(reach[9][13]);
  EXPECT_TRUE(reach[9][14]);
  EXPECT_FALSE(reach[8][14]);
  EXPECT_TRUE(reach[10][16]);
  EXPECT_FALSE(reach[9][16]);
  EXPECT_FALSE(reach[10][14]);
  EXPECT_FALSE(reach[10][17]);

  digger->speed = 5;
  digger->next_turn = level.g.pc.next_turn + 100;
  memset(reach, 0, sizeof reach);
  game_reach(&level.g, digger, reach);
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++)
      EXPECT_FALSE(reach[y][x]) << "a monster that does not move reaches nothing";
  }
}

TEST(Hearing, AMonsterOutOfSightWithinFourCellsIsHeardByItsWay)
{
  /* The player in a corridor running east; rock all round it. */
  struct Row {
    const char *name;
    uint32_t rules;
    position_t monster;
    bool opened; /* the monster's cell is made floor apart from the corridor */
    bool heard;
    compass_t way;
  };
  const Row rows[] = {
      {"a digger 3 west in rock", HEARING_RULES, at(7, 10), true, true, COMPASS_WEST},
      {"4 cells north-east", HEARING_RULES, at(14, 6), true, true, COMPASS_NORTH_EAST},
      {"5 cells off is not heard", HEARING_RULES, at(5, 10), true, false, COMPASS_WEST},
      {"in view it is seen, not heard", HEARING_RULES, at(13, 10), false, false, COMPASS_EAST},
      {"rules 2 hear nothing", 2, at(7, 10), true, false, COMPASS_WEST},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Level level(at(10, 10));
    level.open(10, 10, 20, 10);
    if (r.opened)
      level.open(r.monster.x, r.monster.y, r.monster.x, r.monster.y);
    level.g.rules = rules_version_find(r.rules);
    level.start();
    character_t *m = level.monster(r.monster, NPC_TUNNEL);
    EXPECT_EQ(game_hears(&level.g, m), r.heard);
    EXPECT_EQ(compass_way(level.g.pc.pos, m->pos), r.way);
    const character_t *heard[2] = {};
    EXPECT_EQ(game_heard(&level.g, heard, 2), r.heard ? 1u : 0u);
    game_command(&level.g, COMMAND_NONE);
    EXPECT_EQ(level.g.events.hearings, r.heard ? 1u : 0u);
    EXPECT_EQ(level.g.events.heard, r.heard ? m : nullptr);
  }
}

TEST(Hearing, ANewSoundDisturbsAndStopsARunOrALongRest)
{
  /* A monster shut in a pocket of its own, which it cannot leave: three
   * rows above the corridor the player runs along or rests in. */
  struct Row {
    const char *name;
    uint32_t rules;
    command_t cmd;
    position_t pocket;
    uint32_t turns;
  };
  const Row rows[] = {
      {"a run stops once it is heard", HEARING_RULES, COMMAND_RUN_EAST, at(20, 7), 6},
      {"rules 2 run past it", 2, COMMAND_RUN_EAST, at(20, 7), 30},
      {"a long rest beside it takes a turn", HEARING_RULES, COMMAND_REST_LONG, at(12, 7), 1},
      {"rules 2 rest it out", 2, COMMAND_REST_LONG, at(12, 7), RUN_TURNS_MAX},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Level level(at(10, 10));
    level.open(10, 10, 40, 10);
    level.open(r.pocket.x, r.pocket.y, r.pocket.x, r.pocket.y);
    level.g.rules = rules_version_find(r.rules);
    level.start();
    level.monster(r.pocket, 0, 5);
    game_command(&level.g, r.cmd);
    EXPECT_EQ(level.g.player_turns, r.turns);
    EXPECT_EQ(level.g.events.hearings, r.rules == HEARING_RULES ? 1u : 0u);
    EXPECT_EQ(level.g.disturbed, r.rules == HEARING_RULES && r.cmd == COMMAND_RUN_EAST);
  }
}

TEST(Ways, TheNearestOfTheEight)
{
  struct Row {
    int dx, dy;
    compass_t way;
    const char *word;
  };
  const Row rows[] = {
      {0, 0, COMPASS_HERE, "here"},
      {5, 0, COMPASS_EAST, "east"},
      {5, 2, COMPASS_EAST, "east"},
      {5, 3, COMPASS_SOUTH_EAST, "south-east"},
      {-3, -3, COMPASS_NORTH_WEST, "north-west"},
      {-2, 5, COMPASS_SOUTH, "south"},
      {2, -4, COMPASS_NORTH_EAST, "north-east"},
      {-7, 1, COMPASS_WEST, "west"},
      {0, -1, COMPASS_NORTH, "north"},
      {-1, 1, COMPASS_SOUTH_WEST, "south-west"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.word);
    const compass_t way = compass_way(at(40, 10), at(40 + r.dx, 10 + r.dy));
    EXPECT_EQ(way, r.way);
    EXPECT_STREQ(compass_word(way), r.word);
  }
}

TEST(FewLeft, TheWayToEachIsToldOnceFewAreLeft)
{
  for (uint32_t rules : {2u, HEARING_RULES}) {
    SCOPED_TRACE("rules " + std::to_string(rules));
    Level level(at(10, 10));
    level.open(2, 10, 70, 10);
    level.g.rules = rules_version_find(rules);
    level.start();
    level.monster(at(11, 10), 0, 5); /* the player's prey */
    const character_t *far = level.monster(at(70, 10), 0, 5);
    const character_t *near = level.monster(at(40, 10), 0, 5);
    const character_t *nearest = level.monster(at(2, 10), 0, 5);
    game_command(&level.g, COMMAND_EAST);
    ASSERT_EQ(level.g.monsters_alive, 3u);
    const character_t *left[FEW_LEFT] = {};
    if (rules == 2) {
      EXPECT_FALSE(level.g.events.few_left);
      EXPECT_EQ(game_few_left(&level.g, left, FEW_LEFT), 0u);
      continue;
    }
    EXPECT_TRUE(level.g.events.few_left);
    ASSERT_EQ(game_few_left(&level.g, left, FEW_LEFT), 3u);
    EXPECT_EQ(left[0], nearest);
    EXPECT_EQ(left[1], near);
    EXPECT_EQ(left[2], far);
    game_command(&level.g, COMMAND_REST);
    EXPECT_FALSE(level.g.events.few_left) << "told when they became few, not on every turn";
  }
}

TEST(Guidance, ALongRestAtItsLimitAndTheWayToALevelAreNoted)
{
  for (uint32_t rules : {2u, HEARING_RULES}) {
    SCOPED_TRACE("rules " + std::to_string(rules));
    Level level(at(10, 10));
    level.open(2, 10, 30, 10);
    level.g.d.downstair_count = 1;
    level.g.d.downstair_list = static_cast<position_t *>(malloc(sizeof(position_t)));
    level.g.d.downstair_list[0] = at(10, 10);
    level.g.rules = rules_version_find(rules);
    level.g.monsters_wanted = 2;
    level.start();
    level.monster(at(30, 10), 0, 5);
    game_command(&level.g, COMMAND_REST_LONG);
    EXPECT_EQ(level.g.player_turns, static_cast<uint32_t>(RUN_TURNS_MAX));
    EXPECT_EQ(level.g.events.rested_out, rules == HEARING_RULES);
    game_command(&level.g, COMMAND_DOWNSTAIRS);
    EXPECT_EQ(level.g.events.arrived_by,
              rules == HEARING_RULES ? COMMAND_DOWNSTAIRS : COMMAND_NONE);
    EXPECT_EQ(level.g.events.few_left, rules == HEARING_RULES);
  }
}

TEST(Foretold, WhatIsForetoldChangesNothingAndDrawsNothing)
{
  /* One game asked everything between every two commands, one not: the
   * same game. */
  for (uint32_t seed : {3u, 16u}) {
    game_t asked;
    game_t left_alone;
    ASSERT_TRUE(game_start_as(&asked, HEARING_RULES, seed, 20, false, nullptr));
    ASSERT_TRUE(game_start_as(&left_alone, HEARING_RULES, seed, 20, false, nullptr));
    uint32_t keys = seed;
    for (int n = 0; n < 200 && asked.state == GAME_PLAYING; n++) {
      static uint8_t reach[MAP_HEIGHT][MAP_WIDTH];
      for (uint32_t i = 0; i < asked.monster_count; i++) {
        game_moves_before_next(&asked, &asked.monsters[i]);
        game_reach(&asked, &asked.monsters[i], reach);
        game_threatens(&asked, &asked.monsters[i]);
      }
      const character_t *some[FEW_LEFT];
      game_heard(&asked, some, FEW_LEFT);
      game_few_left(&asked, some, FEW_LEFT);
      const command_t cmd = random_command(&keys);
      game_command(&asked, cmd);
      game_command(&left_alone, cmd);
      ASSERT_EQ(snapshot(asked), snapshot(left_alone));
    }
    game_end(&asked);
    game_end(&left_alone);
  }
}

} // namespace

namespace {

TEST(News, TheMessageTellsWhatIsHeardTheLastOnesARestRunOutAndTheWayDown)
{
  struct Row {
    const char *name;
    uint32_t rules;
    std::vector<position_t> monsters; /* tunnellers; the first beside the player */
    command_t cmd;
    const char *message;
  };
  const Row rows[] = {
      {"one digging", HEARING_RULES, {at(20, 3)}, COMMAND_NONE, "You hear digging to the north."},
      {"two",
       HEARING_RULES,
       {at(20, 3), at(16, 5)},
       COMMAND_NONE,
       "You hear monsters to the north and the north-west."},
      {"rules 2 say nothing", 2, {at(20, 3), at(16, 5)}, COMMAND_NONE, ""},
      {"the last ones after a kill",
       HEARING_RULES,
       {at(21, 7), at(60, 7), at(40, 7), at(2, 7)},
       COMMAND_EAST,
       "You kill monster 4; 3 left. The last 3 are west, east and far east."},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Level level(at(20, 7));
    level.open(1, 7, 70, 7);
    level.g.rules = rules_version_find(r.rules);
    level.start();
    for (position_t p : r.monsters) {
      level.open(p.x, p.y, p.x, p.y);
      level.monster(p, NPC_TUNNEL, 5);
    }
    game_command(&level.g, r.cmd);
    EXPECT_STREQ(told(level.g).text, r.message);
  }

  for (uint32_t rules : {2u, HEARING_RULES}) {
    SCOPED_TRACE("rules " + std::to_string(rules));
    Level level(at(10, 10));
    level.open(2, 10, 30, 10);
    level.g.d.downstair_count = 1;
    level.g.d.downstair_list = static_cast<position_t *>(malloc(sizeof(position_t)));
    level.g.d.downstair_list[0] = at(10, 10);
    level.g.rules = rules_version_find(rules);
    level.g.monsters_wanted = 4;
    level.start();
    level.monster(at(30, 10), 0, 5);
    game_command(&level.g, COMMAND_REST_LONG);
    EXPECT_STREQ(told(level.g).text, rules == 2 ? "" : "You rested 100 turns; nothing came.");
    srand(5); /* a level whose player stands on no staircase */
    game_command(&level.g, COMMAND_DOWNSTAIRS);
    EXPECT_STREQ(told(level.g).text,
                 rules == 2
                     ? "Depth 2: kill the 4 monsters. Move hjklyubn, run "
                       "HJKLYUBN, help ?."
                     : "Down to depth 2: 4 monsters to kill. Move hjklyubn, run HJKLYUBN, help ?.");
  }
}

} // namespace

namespace {

TEST(Shown, WhatThePlayerIsShownFollowsTheRules)
{
  /* A walker in view east along the corridor, a digger heard north in the
   * rock; three monsters in all, so few are left. */
  for (uint32_t rules : {2u, HEARING_RULES}) {
    SCOPED_TRACE("rules " + std::to_string(rules));
    const bool foresight = rules == HEARING_RULES;
    Level level(at(20, 10));
    level.open(10, 10, 30, 10).open(20, 7, 20, 7).open(60, 3, 60, 3);
    level.g.d.hardness[8][20] = 40;
    level.g.rules = rules_version_find(rules);
    level.start();
    level.monster(at(24, 10), NPC_SMART, 20);
    level.monster(at(20, 7), NPC_TUNNEL, 10);
    level.monster(at(60, 3), 0, 5);
    static shown_game_t s;
    game_shown(&level.g, &s);
    ASSERT_EQ(s.in_view, 1u);
    EXPECT_TRUE(same(s.seen[0].pos, at(24, 10)));
    EXPECT_EQ(s.seen[0].kind, static_cast<uint32_t>(NPC_SMART));
    EXPECT_EQ(s.seen[0].moves, foresight ? 2u : MOVES_NOT_SHOWN);
    EXPECT_EQ(s.monsters_left, 3u);
    EXPECT_EQ(s.reach[10][22], foresight ? 1 : 0) << "two cells west of the walker";
    EXPECT_EQ(s.reach[8][20], foresight ? 1 : 0) << "the digger's soft neighbour";
    EXPECT_EQ(s.reach[10][21], 0) << "three cells off the walker";
    ASSERT_EQ(s.heard, foresight ? 1u : 0u);
    ASSERT_EQ(s.left, foresight ? 3u : 0u);
    if (!foresight)
      continue;
    EXPECT_EQ(s.sounds[0].way, COMPASS_NORTH);
    EXPECT_TRUE(s.sounds[0].digging);
    EXPECT_EQ(s.lefts[2].way, COMPASS_EAST);
    EXPECT_TRUE(s.lefts[2].far);
    EXPECT_FALSE(s.lefts[0].far);
  }
}

} // namespace
