/*
 * The player's memory of a level, read back through the screen module's
 * get_map_char, as the game draws it: a cell in sight looks as on the true
 * level, a cell never seen is blank, a cell seen before keeps its last look
 * without its monster. One hand-made level: a room wider than the player
 * sees, a corridor out of it, a staircase in sight and one out of it, a
 * monster in sight and one out of it.
 */
#include "map_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "draw_dungeon.h"
#include "game_level.h"
#include "keys.h"

namespace {

constexpr position_t START = {.x = 10, .y = 10};
/* Up the corridor: the room's middle is hidden behind its wall from here. */
constexpr position_t CORRIDOR = {.x = 10, .y = 4};

template <typename T>
T *one(T value)
{
  T *list = static_cast<T *>(malloc(sizeof(T)));
  *list = value;
  return list;
}

struct Remembered : Level {
  map_memory_t m;

  Remembered() : Level(START)
  {
    open(5, 8, 30, 12);   /* the room */
    open(10, 3, 10, 7);   /* a corridor north of it */
    open(31, 10, 40, 10); /* one east of it, far out of sight */
    g.d.room_count = 1;
    g.d.room_list = one(room_t{.x = 5, .y = 8, .w = 26, .h = 5});
    g.d.upstair_count = 1;
    g.d.upstair_list = one(at(12, 11));
    g.d.downstair_count = 1;
    g.d.downstair_list = one(at(28, 9));
    start();
    monster(at(14, 10), 0xa); /* in sight */
    monster(at(25, 10), 0x3); /* 15 cells away */
    map_memory_init(&m);
  }
  ~Remembered() { map_memory_free(&m); }

  void look() { ASSERT_TRUE(map_memory_update(&m, &g.d)); }

  /* Puts the player on p without a turn passing. */
  void move_player(position_t p)
  {
    g.d.characters[g.pc.pos.y][g.pc.pos.x] = nullptr;
    g.pc.pos = p;
    g.d.player_pos = p;
    g.d.characters[p.y][p.x] = &g.pc;
    update_sight(&g.d);
  }

  char remembered(int x, int y) { return get_map_char(&m.d, y, x); }
  char truly(int x, int y) { return get_map_char(&g.d, y, x); }
  /* The true level's look with nobody standing anywhere. */
  char bare(int x, int y)
  {
    character_t *standing = g.d.characters[y][x];
    g.d.characters[y][x] = nullptr;
    const char c = truly(x, y);
    g.d.characters[y][x] = standing;
    return c;
  }
};

std::string cell(int x, int y)
{
  std::ostringstream s;
  s << "(" << x << ", " << y << ")";
  return s.str();
}

TEST(MapMemory, NothingSeenDrawsTheBorderAlone)
{
  map_memory_t m;
  map_memory_init(&m);
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      const char want = is_border(y, x) ? (y == 0 || y == MAP_HEIGHT - 1 ? '-' : '|') : ' ';
      ASSERT_EQ(get_map_char(&m.d, y, x), want) << cell(x, y);
    }
  }
  map_memory_free(&m);
}

TEST(MapMemory, AFirstLookShowsTheCellsInSightAsTheLevelHasThemAndNoOthers)
{
  Remembered r;
  r.look();
  int seen = 0;
  for (int y = 1; y < MAP_HEIGHT - 1; y++) {
    for (int x = 1; x < MAP_WIDTH - 1; x++) {
      const bool in_sight = r.g.d.pc_sight[y][x] != 0;
      seen += in_sight;
      EXPECT_EQ(r.remembered(x, y), in_sight ? r.truly(x, y) : ' ') << cell(x, y);
    }
  }
  EXPECT_GT(seen, 50);
  /* What the rows above must have covered: each kind of cell seen, and the
   * same kinds out of sight. */
  struct Row {
    const char *name;
    int x, y;
    char look;
  };
  const Row rows[] = {
      {"the player", 10, 10, '@'},
      {"a monster in sight", 14, 10, 'a'},
      {"room floor at the edge of sight", 18, 10, '.'},
      {"room floor one past it", 19, 10, ' '},
      {"the corridor", 10, 4, '#'},
      {"the staircase in sight", 12, 11, '<'},
      {"the staircase out of sight", 28, 9, ' '},
      {"a monster out of sight", 25, 10, ' '},
      {"the far corridor", 35, 10, ' '},
  };
  for (const Row &row : rows)
    EXPECT_EQ(r.remembered(row.x, row.y), row.look) << row.name;
}

TEST(MapMemory, CellsLeftBehindKeepTheirLookWithoutTheirMonsters)
{
  Remembered r;
  r.look();
  uint8_t first_sight[MAP_HEIGHT][MAP_WIDTH];
  memcpy(first_sight, r.g.d.pc_sight, sizeof first_sight);
  r.move_player(CORRIDOR);
  r.look();
  int left_behind = 0;
  for (int y = 1; y < MAP_HEIGHT - 1; y++) {
    for (int x = 1; x < MAP_WIDTH - 1; x++) {
      const bool now = r.g.d.pc_sight[y][x] != 0;
      const bool before = first_sight[y][x] != 0;
      const char want = now ? r.truly(x, y) : before ? r.bare(x, y) : ' ';
      left_behind += before && !now;
      EXPECT_EQ(r.remembered(x, y), want) << cell(x, y);
    }
  }
  EXPECT_GT(left_behind, 20);
  EXPECT_EQ(r.remembered(14, 10), '.') << "the monster went out of sight; its cell stays";
  EXPECT_EQ(r.remembered(12, 11), '<') << "so does the staircase";
  EXPECT_EQ(r.remembered(10, 10), '.') << "and the cell the player left";
  EXPECT_EQ(r.remembered(10, 4), '@');
}

TEST(MapMemory, RockDugOutOfSightShowsItsCorridorOnlyOnceSeen)
{
  Remembered r;
  constexpr int X = 13, Y = 13; /* the room's south wall, seen from the start */
  r.look();
  ASSERT_NE(r.g.d.pc_sight[Y][X], 0);
  EXPECT_EQ(r.remembered(X, Y), ' ');
  r.move_player(CORRIDOR);
  ASSERT_EQ(r.g.d.pc_sight[Y][X], 0);
  r.g.d.hardness[Y][X] = 0; /* a tunneller's work, unseen */
  r.look();
  EXPECT_EQ(r.remembered(X, Y), ' ');
  r.move_player(START);
  r.look();
  EXPECT_EQ(r.remembered(X, Y), '#');
}

TEST(MapMemory, WalkingOnAddsToWhatIsRemembered)
{
  /* From the room's east end the far staircase and monster come into
   * sight; the first look's cells at the west end stay. */
  Remembered r;
  r.look();
  r.move_player(at(24, 10));
  r.look();
  EXPECT_EQ(r.remembered(28, 9), '>');
  EXPECT_EQ(r.remembered(25, 10), '3');
  EXPECT_EQ(r.remembered(30, 12), '.');
  EXPECT_EQ(r.remembered(6, 9), '.') << "seen from the start, out of sight now";
  EXPECT_EQ(r.remembered(12, 11), '<');
  EXPECT_EQ(r.remembered(14, 10), '.') << "the monster there is out of sight";
}

/* What the memory holds after each look, by the plain rule over the whole
 * grid: a cell in sight is seen, with its hardness and, when characters are
 * given, its character; every other cell keeps what it had and no one. */
struct Plain {
  uint8_t seen[MAP_HEIGHT][MAP_WIDTH] = {};
  uint8_t hardness[MAP_HEIGHT][MAP_WIDTH] = {};
  uint8_t sight[MAP_HEIGHT][MAP_WIDTH] = {};
  character_t *characters[MAP_HEIGHT][MAP_WIDTH] = {};

  explicit Plain(const map_memory_t &fresh) { memcpy(hardness, fresh.d.hardness, sizeof hardness); }

  void look(const dungeon_t &level, const uint8_t (*in_sight)[MAP_WIDTH], bool with_characters)
  {
    for (int y = 0; y < MAP_HEIGHT; y++) {
      for (int x = 0; x < MAP_WIDTH; x++) {
        const bool now = in_sight[y][x] != 0;
        seen[y][x] |= now;
        hardness[y][x] = now ? level.hardness[y][x] : hardness[y][x];
        characters[y][x] = now && with_characters ? level.characters[y][x] : nullptr;
        sight[y][x] = in_sight[y][x];
      }
    }
  }

  /* Where m differs from the plain rule on level, or nothing. */
  std::string differences(const map_memory_t &m, const dungeon_t &level) const
  {
    for (int y = 0; y < MAP_HEIGHT; y++) {
      for (int x = 0; x < MAP_WIDTH; x++) {
        const bool known = seen[y][x] != 0;
        if ((m.seen[y][x] != 0) != known || m.d.hardness[y][x] != hardness[y][x] ||
            m.d.characters[y][x] != characters[y][x] || m.d.pc_sight[y][x] != sight[y][x] ||
            is_in_room(&m.d, y, x) != (known && is_in_room(&level, y, x)) ||
            stairs_on(&m.d, y, x) != (known ? stairs_on(&level, y, x) : 0))
          return "at " + cell(x, y);
      }
    }
    return same(m.d.player_pos, level.player_pos) ? "" : "the player's cell";
  }
};

TEST(MapMemory, EveryKeyOfLongGamesLeavesWhatThePlainRuleWould)
{
  /* Games under each version's sight, runs and long rests (whose glimpses
   * come first, as the game view takes them), many monsters, tunnellers
   * among them digging under remembered cells, staircases taken when
   * stood on. */
  const char KEYS[] = "hjklyubn.hjklyubnHJKLYUBNR";
  for (const uint32_t rules : {RULES_FIRST, RULES_LATEST}) {
    int looks = 0;
    for (uint32_t seed = 1; seed <= 100 && looks < 1500; seed++) {
      SCOPED_TRACE("rules " + std::to_string(rules) + ", seed " + std::to_string(seed));
      game_t g;
      ASSERT_TRUE(game_start_as(&g, rules, seed, 8, false, nullptr));
      map_memory_t m;
      map_memory_init(&m);
      auto plain = std::make_unique<Plain>(m);
      uint32_t level = g.levels;
      uint32_t pick = seed;
      for (int key = 0; key < 500 && g.state == GAME_PLAYING; key++) {
        pick = pick * 1103515245u + 12345u;
        const int k = stairs_on(&g.d, g.pc.pos.y, g.pc.pos.x) & STAIR_DOWN ? '>'
                      : stairs_on(&g.d, g.pc.pos.y, g.pc.pos.x) & STAIR_UP
                          ? '<'
                          : KEYS[(pick >> 16) % (sizeof KEYS - 1)];
        game_command(&g, command_for_key(k));
        if (g.levels != level) {
          map_memory_free(&m);
          map_memory_init(&m);
          plain = std::make_unique<Plain>(m);
          level = g.levels;
        }
        if (g.rules->runs) {
          ASSERT_TRUE(map_memory_glimpse(&m, &g.d, g.events.glimpsed));
          plain->look(g.d, g.events.glimpsed, false);
        }
        ASSERT_TRUE(map_memory_update(&m, &g.d));
        plain->look(g.d, g.d.pc_sight, true);
        ASSERT_EQ(plain->differences(m, g.d), "") << "after key " << key;
        looks++;
      }
      map_memory_free(&m);
      game_end(&g);
    }
    EXPECT_GE(looks, 1500);
  }
}

} // namespace
