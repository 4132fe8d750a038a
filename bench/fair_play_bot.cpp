/*
 * A player that is a program, to measure the rules by: it plays only from
 * what a player is shown (game_shown and the map memory, never the true
 * level) and by one skill, timing: it steps only onto cells no monster it
 * knows of could step onto before its next move, and onto a monster when
 * that cell is safe, so that a monster ending its move beside it dies.
 * Under rules without foresight it cannot see how many moves a monster
 * makes first, so it takes twice for one faster than itself and once for
 * the rest, and digging through unknown rock in one move.
 *
 * It plays seeds 1 to 200 with the default monsters under rules 2 and 3
 * and prints a table: games won, the median of the deepest level reached,
 * games lost, and games lost to a monster that was neither in view nor
 * heard as the player's last command began. Usage: fair_play_bot [games]
 * [turn limit].
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game_rules.h"
#include "map_memory.h"
#include "monster_reach.h"
#include "shown_game.h"

namespace {

constexpr std::array<int, 8> DX = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr std::array<int, 8> DY = {-1, -1, -1, 0, 0, 1, 1, 1};

/* A command of a move by its index in DX and DY. */
command_t move_command(size_t i)
{
  return static_cast<command_t>(COMMAND_NORTHWEST + static_cast<int>(i));
}

typedef uint8_t grid_t[MAP_HEIGHT][MAP_WIDTH];

/* Rests in a row a monster in view is waited for before going on. */
constexpr uint32_t PATIENCE = 20;

struct Bot {
  map_memory_t memory;
  uint32_t level = 0;       /* the game's levels when last seen */
  uint32_t level_turns = 0; /* turns on this level */
  uint32_t left_before = 0; /* monsters left when the level's last kill was seen */
  uint32_t waited = 0;      /* rests in a row while a monster was in view */
  grid_t danger;            /* cells some monster could step onto before the next move */
};

bool open_known(const Bot &b, int x, int y)
{
  return is_interior(y, x) && b.memory.seen[y][x] && b.memory.d.hardness[y][x] == 0;
}

/* Under rules without foresight: the cells a monster in view could step
 * onto, guessed from what the player knows, on the safe side. */
void guess_reach(const Bot &b, const shown_monster_t &m, grid_t danger)
{
  const uint32_t moves = m.speed > PC_SPEED ? 2 : 1;
  const bool tunnels = (m.kind & NPC_TUNNEL) != 0;
  std::vector<position_t> now = {m.pos};
  grid_t reached = {};
  reached[m.pos.y][m.pos.x] = 1;
  for (uint32_t step = 0; step < moves; step++) {
    std::vector<position_t> next;
    for (position_t p : now) {
      for (size_t i = 0; i < DX.size(); i++) {
        const int x = p.x + DX[i];
        const int y = p.y + DY[i];
        if (!is_interior(y, x) || reached[y][x] || (!tunnels && !open_known(b, x, y)))
          continue;
        reached[y][x] = 1;
        danger[y][x] = 1;
        next.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(y)});
      }
    }
    now = next;
  }
}

void find_danger(Bot *b, const shown_game_t &s, bool foresight)
{
  if (foresight) {
    memcpy(b->danger, s.reach, sizeof b->danger);
    return;
  }
  memset(b->danger, 0, sizeof b->danger);
  for (uint32_t i = 0; i < s.in_view; i++)
    guess_reach(*b, s.seen[i], b->danger);
}

const shown_monster_t *monster_at(const shown_game_t &s, int x, int y)
{
  for (uint32_t i = 0; i < s.in_view; i++) {
    if (s.seen[i].pos.x == x && s.seen[i].pos.y == y)
      return &s.seen[i];
  }
  return nullptr;
}

/* Whether the player may step onto (x, y) now: open as far as it knows,
 * and no monster could step onto it before the next move. */
bool safe_step(const Bot &b, int x, int y)
{
  return open_known(b, x, y) && !b.danger[y][x];
}

/* The first move of the shortest way over known floor to a cell that goal
 * accepts, through cells safe at the first step; COMMAND_NONE when none. */
template <typename Goal>
command_t step_toward(const Bot &b, const shown_game_t &s, Goal goal)
{
  int first[MAP_HEIGHT][MAP_WIDTH];
  memset(first, -1, sizeof first);
  std::vector<position_t> queue = {s.player};
  first[s.player.y][s.player.x] = 8;
  for (size_t at = 0; at < queue.size(); at++) {
    const position_t p = queue[at];
    if (at > 0 && goal(p.x, p.y))
      return move_command(static_cast<size_t>(first[p.y][p.x]));
    for (size_t i = 0; i < DX.size(); i++) {
      const int x = p.x + DX[i];
      const int y = p.y + DY[i];
      if (!open_known(b, x, y) || first[y][x] >= 0 || monster_at(s, x, y))
        continue;
      if (at == 0 && !safe_step(b, x, y))
        continue;
      first[y][x] = at == 0 ? static_cast<int>(i) : first[p.y][p.x];
      queue.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(y)});
    }
  }
  return COMMAND_NONE;
}

/* A known floor cell beside a cell never seen: where exploring goes. */
bool is_frontier(const Bot &b, int x, int y)
{
  for (size_t i = 0; i < DX.size(); i++) {
    const int nx = x + DX[i];
    const int ny = y + DY[i];
    if (is_interior(ny, nx) && !b.memory.seen[ny][nx])
      return true;
  }
  return false;
}

command_t choose(Bot *b, const shown_game_t &s, bool foresight)
{
  find_danger(b, s, foresight);
  const int px = s.player.x;
  const int py = s.player.y;
  /* A monster beside the player, on a cell no other could step onto: it
   * dies. */
  for (size_t i = 0; i < DX.size(); i++) {
    if (monster_at(s, px + DX[i], py + DY[i]) && !b->danger[py + DY[i]][px + DX[i]])
      return move_command(i);
  }
  /* A monster in view: let it come, waiting where nothing can reach;
   * one that does not come in a while is gone after. */
  if (s.in_view > 0 && !b->danger[py][px] && b->waited < PATIENCE) {
    b->waited++;
    return COMMAND_REST;
  }
  b->waited = s.in_view > 0 ? b->waited : 0;
  if (b->danger[py][px]) {
    for (size_t i = 0; i < DX.size(); i++) {
      if (safe_step(*b, px + DX[i], py + DY[i]) && !monster_at(s, px + DX[i], py + DY[i]))
        return move_command(i);
    }
    /* No cell is safe: a staircase is a way out, a monster beside a
     * chance; else wait. */
    if (s.stairs & STAIR_DOWN)
      return COMMAND_DOWNSTAIRS;
    if (s.stairs & STAIR_UP)
      return COMMAND_UPSTAIRS;
    for (size_t i = 0; i < DX.size(); i++) {
      if (monster_at(s, px + DX[i], py + DY[i]))
        return move_command(i);
    }
    return COMMAND_REST;
  }
  /* From here on every way taken starts with a safe step. */
  /* A level held too long without a kill: down the first staircase known. */
  if (b->level_turns > 800) {
    if (s.stairs & STAIR_DOWN)
      return COMMAND_DOWNSTAIRS;
    const command_t down = step_toward(
        *b, s, [b](int x, int y) { return (stairs_on(&b->memory.d, y, x) & STAIR_DOWN) != 0; });
    if (down != COMMAND_NONE)
      return down;
  }
  /* Few left: the way to the nearest; the unseen that way first. */
  if (s.left > 0) {
    const shown_left_t want = s.lefts[0];
    const uint32_t off = want.far ? 2 * FAR_CELLS : FAR_CELLS / 2;
    const command_t toward = step_toward(*b, s, [&](int x, int y) {
      const position_t c = {static_cast<uint8_t>(x), static_cast<uint8_t>(y)};
      return compass_way(s.player, c) == want.way && cells_apart(s.player, c) >= off / 2 &&
             (is_frontier(*b, x, y) || cells_apart(s.player, c) >= off);
    });
    if (toward != COMMAND_NONE)
      return toward;
  }
  const command_t explore = step_toward(*b, s, [b](int x, int y) { return is_frontier(*b, x, y); });
  if (explore != COMMAND_NONE)
    return explore;
  /* All seen: wander to where the player has been least lately. */
  const command_t roam = step_toward(*b, s, [b, &s](int x, int y) {
    return cells_apart(s.player, {static_cast<uint8_t>(x), static_cast<uint8_t>(y)}) >= 10 &&
           (x * 7 + y * 13 + b->level_turns / 50) % 17 == 0;
  });
  return roam != COMMAND_NONE ? roam : COMMAND_REST;
}

struct Outcome {
  game_state_t state;
  uint32_t deepest;
  bool unwarned; /* lost to a monster neither in view nor heard as the last command began */
};

Outcome play_one(uint32_t rules, uint32_t seed, uint32_t turn_limit)
{
  game_t g;
  if (!game_start_as(&g, rules, seed, DEFAULT_MONSTERS, false, nullptr)) {
    fputs("Error: out of memory\n", stderr);
    exit(1);
  }
  static Bot bot;
  bot = Bot{};
  map_memory_init(&bot.memory);
  static shown_game_t shown;
  std::vector<uint8_t> noticed(g.monster_capacity);
  Outcome out = {GAME_PLAYING, 1, false};
  while (g.state == GAME_PLAYING && g.player_turns < turn_limit) {
    if (bot.level != g.levels) {
      map_memory_free(&bot.memory);
      map_memory_init(&bot.memory);
      bot.level = g.levels;
      bot.level_turns = 0;
      bot.left_before = g.monsters_alive;
    }
    if (!map_memory_update(&bot.memory, &g.d)) {
      fputs("Error: out of memory\n", stderr);
      exit(1);
    }
    game_shown(&g, &shown);
    if (shown.monsters_left < bot.left_before) {
      bot.left_before = shown.monsters_left;
      bot.level_turns = 0;
    }
    /* The measure, not the player: who was noticed as the command began. */
    for (uint32_t i = 0; i < g.monster_count; i++) {
      const character_t &m = g.monsters[i];
      noticed[i] = m.alive && (g.d.pc_sight[m.pos.y][m.pos.x] || game_hears(&g, &m));
    }
    const command_t cmd = choose(&bot, shown, g.rules->foresight);
    const uint32_t turns = g.player_turns;
    game_command(&g, cmd);
    bot.level_turns += g.player_turns - turns;
    out.deepest = max(out.deepest, g.depth);
  }
  out.state = g.state;
  if (g.state == GAME_LOST)
    out.unwarned = !noticed[static_cast<size_t>(g.events.pc_killer - g.monsters)];
  map_memory_free(&bot.memory);
  game_end(&g);
  return out;
}

} // namespace

/* argv[i] as a count from 1 to 100,000, else fallback when it is not given;
 * exits with a line on standard error when it is no such count. */
static uint32_t count_argument(int argc, char **argv, int i, uint32_t fallback)
{
  if (argc <= i)
    return fallback;
  char *end = nullptr;
  const unsigned long n = strtoul(argv[i], &end, 10);
  if (argv[i][0] < '0' || argv[i][0] > '9' || *end != '\0' || n < 1 || n > 100000) {
    fprintf(stderr,
            "Error: %s is no count from 1 to 100000 (usage: fair_play_bot [games] [turn limit])\n",
            argv[i]);
    exit(1);
  }
  return static_cast<uint32_t>(n);
}

int main(int argc, char **argv)
{
  const uint32_t games = count_argument(argc, argv, 1, 200);
  const uint32_t turn_limit = count_argument(argc, argv, 2, 3000);
  printf("%u games each, seeds 1 to %u, %d monsters, at most %u turns a game:\n\n", games, games,
         DEFAULT_MONSTERS, turn_limit);
  puts("| Rules | Won | Median depth reached | Lost | Lost unwarned | Unfinished |");
  puts("|---|---|---|---|---|---|");
  for (uint32_t rules : {2u, 3u}) {
    uint32_t won = 0;
    uint32_t lost = 0;
    uint32_t unwarned = 0;
    std::vector<uint32_t> depths;
    for (uint32_t seed = 1; seed <= games; seed++) {
      const Outcome o = play_one(rules, seed, turn_limit);
      won += o.state == GAME_WON;
      lost += o.state == GAME_LOST;
      unwarned += o.unwarned;
      depths.push_back(o.deepest);
    }
    std::sort(depths.begin(), depths.end());
    const double median = depths.empty() ? 0
                          : depths.size() % 2 == 1
                              ? depths[depths.size() / 2]
                              : (depths[depths.size() / 2 - 1] + depths[depths.size() / 2]) / 2.0;
    printf("| %u | %u (%.1f%%) | %g | %u | %u | %u |\n", rules, won,
           games ? 100.0 * won / games : 0.0, median, lost, unwarned, games - won - lost);
  }
  return 0;
}
