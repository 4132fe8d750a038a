/* The shared game fixtures; see game_level.h. */
#include "game_level.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "keys.h"

#include <curses.h> /* the key codes only; no screen is started */

// Plays whole games without a screen and checks them. play starts a game, turns each key into a
// command and, if asked, has expect_consistent compare the grid of characters with the game's own
// records after it. The game is still set up when play returns, so the caller can read it before
// game_end. key_toward_stairs keeps nothing between calls and searches afresh from the player's
// cell.
void expect_consistent(const game_t &g)
{
  EXPECT_TRUE(same(g.pc.pos, g.d.player_pos));
  uint32_t standing = 0;
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      const character_t *c = g.d.characters[y][x];
      if (!c)
        continue;
      ASSERT_TRUE(c->alive) << "a dead character on (" << x << ", " << y << ")";
      ASSERT_TRUE(same(c->pos, at(x, y)));
      ASSERT_EQ(g.d.hardness[y][x], 0) << "someone on rock at (" << x << ", " << y << ")";
      standing += c->player ? 0 : 1;
    }
  }
  EXPECT_EQ(standing, g.monsters_alive);
  // sight_fill writes into the level it is given, so it works on a copy and the stored sight stays
  // as the last command left it.
  dungeon_t fresh = g.d;
  sight_fill(&fresh, g.rules->sight);
  EXPECT_EQ(memcmp(fresh.pc_sight, g.d.pc_sight, sizeof fresh.pc_sight), 0) << "pc_sight is stale";
}

std::string snapshot(const game_t &g)
{
  // The explicit length keeps the zero bytes of open cells, which would otherwise end the string.
  std::string s(reinterpret_cast<const char *>(g.d.hardness), sizeof g.d.hardness);
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++)
      s += g.d.characters[y][x] ? g.d.characters[y][x]->symbol : '_';
  }
  return s + told(g).text + std::to_string(g.state);
}

std::vector<int> wandering_keys()
{
  const int pattern[] = {'l', 'l',      'j', '.', 'h',       KEY_UP,   'y', 'n', '>', '<',
                         '5', KEY_LEFT, 'b', 'u', KEY_RIGHT, KEY_DOWN, '.', 'k', 'x', '.'};
  std::vector<int> keys;
  for (int round = 0; round < 10; round++)
    keys.insert(keys.end(), std::begin(pattern), std::end(pattern));
  return keys;
}

size_t play(game_t *g, uint32_t seed, uint32_t monsters, const std::vector<int> &keys, bool check)
{
  EXPECT_TRUE(game_start(g, seed, monsters, false));
  size_t used = 0;
  while (g->state == GAME_PLAYING && used < keys.size()) {
    game_command(g, command_for_key(keys[used++]));
    if (check)
      expect_consistent(*g);
  }
  return used;
}

int key_toward_stairs(const game_t &g)
{
  static constexpr int MOVE_KEYS[8] = {'y', 'k', 'u', 'h', 'l', 'b', 'j', 'n'};
  static constexpr int DX[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
  static constexpr int DY[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
  // Answering here keeps the start's mark, 8, from ever indexing the eight MOVE_KEYS below.
  if (stairs_on(&g.d, g.pc.pos.y, g.pc.pos.x) & STAIR_DOWN)
    return '>';
  int first[MAP_HEIGHT][MAP_WIDTH];
  memset(first, -1, sizeof first);
  std::vector<position_t> queue = {g.pc.pos};
  first[g.pc.pos.y][g.pc.pos.x] = 8;
  for (size_t i = 0; i < queue.size(); i++) {
    // A copy, since push_back may move the queue's storage.
    const position_t p = queue[i];
    if (stairs_on(&g.d, p.y, p.x) & STAIR_DOWN)
      return MOVE_KEYS[first[p.y][p.x]];
    for (int d = 0; d < 8; d++) {
      const int x = p.x + DX[d];
      const int y = p.y + DY[d];
      if (!is_interior(y, x) || g.d.hardness[y][x] != 0 || first[y][x] >= 0)
        continue;
      // Cells beside the start take their own direction and later ones inherit it: right (4), then
      // down-right, still stores 4, giving 'l'.
      first[y][x] = first[p.y][p.x] == 8 ? d : first[p.y][p.x];
      queue.push_back(at(x, y));
    }
  }
  return '.';
}

