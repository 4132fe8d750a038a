#ifndef GAME_LEVEL_H
#define GAME_LEVEL_H

/*
 * What the tests of the game's rules, keys and recordings share: small
 * hand-made levels, and whole games played from a seed and a series of keys.
 */

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game_rules.h"
#include "test_level.h"
#include "words.h"

inline position_t at(int x, int y)
{
  return position_t{.x = static_cast<uint8_t>(x), .y = static_cast<uint8_t>(y)};
}

inline bool same(position_t a, position_t b)
{
  return a.x == b.x && a.y == b.y;
}

/* A hand-made level of rock inside the border, with the player on a cell
 * of its own; open cells first, then start(), then monsters. */
struct Level {
  game_t g{};
  bool started = false;

  explicit Level(position_t player)
  {
    fill_hardness(g.d, ROCK);
    g.d.player_pos = player;
    open(player.x, player.y, player.x, player.y);
  }
  Level(const Level &) = delete;
  Level &operator=(const Level &) = delete;
  ~Level()
  {
    if (started)
      game_end(&g);
  }

  Level &open(int x0, int y0, int x1, int y1)
  {
    open_cells(g.d, x0, y0, x1, y1);
    return *this;
  }

  void start(uint32_t capacity = 8)
  {
    ASSERT_TRUE(game_set_up(&g, capacity));
    started = true;
  }

  character_t *monster(position_t p, uint32_t kind, int32_t speed = PC_SPEED)
  {
    return game_add_monster(&g, p, kind, speed);
  }
};

/* The message line of a game's last command, as the player is told it. */
struct Told {
  char text[MESSAGE_SIZE];
};
inline Told told(const game_t &g)
{
  Told t;
  words_turn(&g, t.text);
  return t;
}

/* The rules that must hold after every command of a real game. */
void expect_consistent(const game_t &g);

/* Everything a player could tell two games apart by. */
std::string snapshot(const game_t &g);

/* A series of keys that walks about, rests and tries the staircases. */
std::vector<int> wandering_keys();

/* Plays keys from seed until the game ends or the keys run out, checking
 * expect_consistent after every command when check is set; returns the
 * keys used. */
size_t play(game_t *g, uint32_t seed, uint32_t monsters, const std::vector<int> &keys, bool check);

/* The key that takes the player a step along open floor toward the
 * nearest down staircase, or down it when the player stands on one; a rest
 * when none can be reached. */
int key_toward_stairs(const game_t &g);

#endif /* GAME_LEVEL_H */
