/*
 * The monsters as the player can know them before a move. Between two
 * commands the player is next: its clock, pc.next_turn, is the time of its
 * coming move, and its next comes a player's step later. A monster whose
 * clock falls before that moves in between, once a step of its own; at a
 * tie the player goes first (seq_num 0), so a monster due at the very time
 * of the player's next move does not move before it.
 */
#include "monster_reach.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static constexpr std::array<const char *, 9> WAY_WORDS = {"here",       "north",      "north-east",
                                                          "east",       "south-east", "south",
                                                          "south-west", "west",       "north-west"};
static_assert(WAY_WORDS.size() == COMPASS_NORTH_WEST + 1, "a word for each way");

compass_t compass_way(position_t from, position_t to)
{
  const int dx = to.x - from.x;
  const int dy = to.y - from.y;
  const int ax = abs(dx);
  const int ay = abs(dy);
  if (ax == 0 && ay == 0)
    return COMPASS_HERE;
  /* Straight when the other difference is at most two fifths of it:
   * about the tangent of the eighth of a turn's half. */
  if (5 * ay <= 2 * ax)
    return dx > 0 ? COMPASS_EAST : COMPASS_WEST;
  if (5 * ax <= 2 * ay)
    return dy > 0 ? COMPASS_SOUTH : COMPASS_NORTH;
  if (dy < 0)
    return dx > 0 ? COMPASS_NORTH_EAST : COMPASS_NORTH_WEST;
  return dx > 0 ? COMPASS_SOUTH_EAST : COMPASS_SOUTH_WEST;
}

const char *compass_word(compass_t way)
{
  return WAY_WORDS[way];
}

uint32_t cells_apart(position_t a, position_t b)
{
  return static_cast<uint32_t>(max(abs(a.x - b.x), abs(a.y - b.y)));
}

uint32_t game_moves_before_next(const game_t *g, const character_t *m)
{
  const int64_t next = static_cast<int64_t>(g->pc.next_turn) + turn_step(PC_SPEED);
  const int64_t due = m->next_turn;
  if (due >= next)
    return 0;
  const int64_t step = turn_step(m->speed);
  return static_cast<uint32_t>(min((next - due + step - 1) / step, int64_t{MONSTER_MOVES_MAX}));
}

/* The window of cells within MONSTER_MOVES_MAX of a monster. */
static constexpr int SIDE = 2 * MONSTER_MOVES_MAX + 1;

/* The moves m needs to enter each cell of its window (centre: its own
 * cell), counted up to moves + 1; cells it cannot enter hold moves + 1. */
static void window_moves(const game_t *g, const character_t *m, uint32_t moves,
                         uint32_t cost[SIDE][SIDE])
{
  const bool tunnels = has_characteristic(m, TUNNEL);
  const uint32_t beyond = moves + 1;
  for (int wy = 0; wy < SIDE; wy++) {
    for (int wx = 0; wx < SIDE; wx++)
      cost[wy][wx] = beyond;
  }
  cost[MONSTER_MOVES_MAX][MONSTER_MOVES_MAX] = 0;
  /* Every move costs at least one, so moves passes settle every cell
   * within moves. */
  for (uint32_t pass = 0; pass < moves; pass++) {
    for (int wy = 0; wy < SIDE; wy++) {
      for (int wx = 0; wx < SIDE; wx++) {
        const int y = m->pos.y + wy - MONSTER_MOVES_MAX;
        const int x = m->pos.x + wx - MONSTER_MOVES_MAX;
        if (!is_interior(y, x) || (!tunnels && g->d.hardness[y][x] != 0))
          continue;
        const uint32_t into = game_moves_into(&g->d, y, x);
        for (int ny = max(wy - 1, 0); ny <= min(wy + 1, SIDE - 1); ny++) {
          for (int nx = max(wx - 1, 0); nx <= min(wx + 1, SIDE - 1); nx++) {
            if (cost[ny][nx] + into < cost[wy][wx])
              cost[wy][wx] = cost[ny][nx] + into;
          }
        }
      }
    }
  }
}

void game_reach(const game_t *g, const character_t *m, uint8_t reach[MAP_HEIGHT][MAP_WIDTH])
{
  const uint32_t moves = game_moves_before_next(g, m);
  uint32_t cost[SIDE][SIDE];
  window_moves(g, m, moves, cost);
  for (int wy = 0; wy < SIDE; wy++) {
    for (int wx = 0; wx < SIDE; wx++) {
      if (cost[wy][wx] == 0 || cost[wy][wx] > moves)
        continue;
      reach[m->pos.y + wy - MONSTER_MOVES_MAX][m->pos.x + wx - MONSTER_MOVES_MAX] = 1;
    }
  }
}

void game_shown_reach(const game_t *g, uint8_t reach[MAP_HEIGHT][MAP_WIDTH])
{
  memset(reach, 0, sizeof(uint8_t[MAP_HEIGHT][MAP_WIDTH]));
  if (!g->rules->foresight)
    return;
  for (uint32_t i = 0; i < g->monster_count; i++) {
    const character_t *m = &g->monsters[i];
    if (m->alive && (g->d.pc_sight[m->pos.y][m->pos.x] || game_hears(g, m)))
      game_reach(g, m, reach);
  }
}

bool game_threatens(const game_t *g, const character_t *m)
{
  if (!m->alive || cells_apart(g->pc.pos, m->pos) > MONSTER_MOVES_MAX + 1)
    return false;
  const uint32_t moves = game_moves_before_next(g, m);
  uint32_t cost[SIDE][SIDE];
  window_moves(g, m, moves, cost);
  const position_t p = g->pc.pos;
  for (int wy = 0; wy < SIDE; wy++) {
    for (int wx = 0; wx < SIDE; wx++) {
      const int y = m->pos.y + wy - MONSTER_MOVES_MAX;
      const int x = m->pos.x + wx - MONSTER_MOVES_MAX;
      if (cost[wy][wx] == 0 || cost[wy][wx] > moves || abs(x - p.x) > 1 || abs(y - p.y) > 1)
        continue;
      /* The player's cell, or one the player could step onto. */
      if ((x == p.x && y == p.y) || g->d.hardness[y][x] == 0)
        return true;
    }
  }
  return false;
}

bool game_hears(const game_t *g, const character_t *m)
{
  return g->rules->hearing && m->alive && !m->player && !g->d.pc_sight[m->pos.y][m->pos.x] &&
         cells_apart(g->pc.pos, m->pos) <= HEARING_RADIUS;
}

/* Puts m among out's n, kept nearest first, if it belongs in the first
 * size; ties keep the earlier. */
static void keep_nearest(const game_t *g, const character_t *m, const character_t **out, uint32_t n,
                         uint32_t size)
{
  const uint32_t apart = cells_apart(g->pc.pos, m->pos);
  uint32_t at = min(n, size);
  for (; at > 0 && cells_apart(g->pc.pos, out[at - 1]->pos) > apart; at--) {
    if (at < size)
      out[at] = out[at - 1];
  }
  if (at < size)
    out[at] = m;
}

uint32_t game_heard(const game_t *g, const character_t **out, uint32_t size)
{
  uint32_t n = 0;
  for (uint32_t i = 0; i < g->monster_count; i++) {
    const character_t *m = &g->monsters[i];
    if (game_hears(g, m))
      keep_nearest(g, m, out, n++, size);
  }
  return n;
}

uint32_t game_few_left(const game_t *g, const character_t **out, uint32_t size)
{
  if (!g->rules->guidance || g->monsters_alive > FEW_LEFT)
    return 0;
  uint32_t n = 0;
  for (uint32_t i = 0; i < g->monster_count; i++) {
    if (g->monsters[i].alive)
      keep_nearest(g, &g->monsters[i], out, n++, size);
  }
  return min(n, size);
}

/* "You hear digging to the west.", "You hear a monster to the north.",
 * "You hear monsters to the west and the north.", "You hear 3 monsters,
 * the nearest digging to the west." */
void game_heard_words(const game_t *g, char *out, size_t size)
{
  const character_t *heard[2];
  const uint32_t n = game_heard(g, heard, 2);
  const char *way = compass_word(compass_way(g->pc.pos, heard[0]->pos));
  const bool digs = has_characteristic(heard[0], TUNNEL) != 0;
  if (n == 1)
    snprintf(out, size, "You hear %s to the %s.", digs ? "digging" : "a monster", way);
  else if (n == 2)
    snprintf(out, size, "You hear monsters to the %s and the %s.", way,
             compass_word(compass_way(g->pc.pos, heard[1]->pos)));
  else
    snprintf(out, size, "You hear %u monsters, the nearest %sto the %s.", n, digs ? "digging " : "",
             way);
}

/* "The last one is far to the east.", "The last 3 are east, far south
 * and north-west." */
void game_few_left_words(const game_t *g, char *out, size_t size)
{
  const character_t *left[FEW_LEFT];
  const uint32_t n = game_few_left(g, left, FEW_LEFT);
  size_t used = static_cast<size_t>(n == 1 ? snprintf(out, size, "The last one is")
                                           : snprintf(out, size, "The last %u are", n));
  for (uint32_t i = 0; i < n && used < size; i++) {
    const char *before = i == 0 ? " " : i + 1 == n ? " and " : ", ";
    const bool far = cells_apart(g->pc.pos, left[i]->pos) > FAR_CELLS;
    used += static_cast<size_t>(snprintf(out + used, size - used, "%s%s%s%s", before,
                                         far ? "far " : "", n == 1 ? "to the " : "",
                                         compass_word(compass_way(g->pc.pos, left[i]->pos))));
  }
  if (used + 1 < size)
    snprintf(out + used, size - used, ".");
}
