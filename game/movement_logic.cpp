/*
 * Monster movement. One call first brings the monster's target, last_seen,
 * up to date, then picks one of four strategies: a random step through rock
 * or over floor, a descent of the distance map from the target, or a
 * straight step at it.
 *
 * The module holds no state; its only write is last_seen. Its random draws
 * are part of what a seed fixes, so their number and order never change:
 * one randchance for an erratic monster and none for any other, then, for
 * a random step, a column and a row per attempt, column first.
 */
#include "movement_logic.h"

#include "distance_map.h"

/* The random step keeps to the interior, inside the border ring. */
constexpr int INTERIOR_FIRST_X = 1;
constexpr int INTERIOR_LAST_X = MAP_WIDTH - 2;
constexpr int INTERIOR_FIRST_Y = 1;
constexpr int INTERIOR_LAST_Y = MAP_HEIGHT - 2;

/* An erratic monster moves at random on about half its turns. */
constexpr double ERRATIC_CHANCE = 0.5;

/* An inclusive block of cells, on signed bounds so that x - 1 at column 0
 * is -1 and not 255. */
typedef struct window {
  int first_x, last_x, first_y, last_y;
} window_t;

static bool same_cell(position_t a, position_t b)
{
  return a.x == b.x && a.y == b.y;
}

static position_t cell(int x, int y)
{
  return position_t{.x = static_cast<uint8_t>(x), .y = static_cast<uint8_t>(y)};
}

/* The neighbours a random step may reach: never a border cell. For a cell
 * on the grid each range holds one to three values. */
static window_t step_window(position_t p)
{
  const int x = p.x;
  const int y = p.y;
  return window_t{.first_x = max(x - 1, INTERIOR_FIRST_X),
                  .last_x = min(x + 1, INTERIOR_LAST_X),
                  .first_y = max(y - 1, INTERIOR_FIRST_Y),
                  .last_y = min(y + 1, INTERIOR_LAST_Y)};
}

/* The cells the smart move compares: the block of nine around p, clipped
 * to the grid only. */
static window_t smart_window(position_t p)
{
  const int x = p.x;
  const int y = p.y;
  return window_t{.first_x = max(x - 1, 0),
                  .last_x = min(x + 1, MAP_WIDTH - 1),
                  .first_y = max(y - 1, 0),
                  .last_y = min(y + 1, MAP_HEIGHT - 1)};
}

/* One attempt of the random step: two draws, the column first. */
static position_t draw_step(const window_t &w)
{
  const int x = randrange(w.first_x, w.last_x);
  const int y = randrange(w.first_y, w.last_y);
  return cell(x, y);
}

/* Whether the step window holds an open cell other than p itself. */
static bool has_open_step(const dungeon_t *d, position_t p, const window_t &w)
{
  for (int y = w.first_y; y <= w.last_y; y++) {
    for (int x = w.first_x; x <= w.last_x; x++) {
      if (d->hardness[y][x] == 0 && !same_cell(cell(x, y), p)) {
        return true;
      }
    }
  }
  return false;
}

/* A random neighbouring interior cell, rock or not. A cell on the grid
 * always has one: an interior cell has at least three others in its
 * window, and a border cell's window holds only interior cells. */
static position_t next_monster_move_tunnel_erratic(dungeon_t *, character_t *c)
{
  const window_t w = step_window(c->pos);
  position_t next = c->pos;
  while (same_cell(next, c->pos)) {
    next = draw_step(w);
  }
  return next;
}

/* A random neighbouring open cell of the interior; rejected attempts draw
 * as accepted ones do. With no open cell to find, the monster stays, and
 * no draw is made, so every other case draws exactly as before. */
static position_t next_monster_move_erratic(dungeon_t *d, character_t *c)
{
  const window_t w = step_window(c->pos);
  if (!has_open_step(d, c->pos, w)) {
    return c->pos;
  }
  position_t next = c->pos;
  while (same_cell(next, c->pos) || d->hardness[next.y][next.x] != 0) {
    next = draw_step(w);
  }
  return next;
}

static position_t random_step(dungeon_t *d, character_t *c)
{
  return has_characteristic(c, TUNNEL) ? next_monster_move_tunnel_erratic(d, c)
                                       : next_monster_move_erratic(d, c);
}

/* The window cell nearest the target along the distance map. Ties go to
 * the monster's own row, the rightmost there; failing that to the first
 * cell met, so the leftmost above, else the leftmost below. A window all
 * unreachable therefore gives the cell to the right. */
static position_t next_monster_move_smart(dungeon_t *d, character_t *c)
{
  uint32_t dist_to_target[MAP_HEIGHT][MAP_WIDTH];
  const int limit = has_characteristic(c, TUNNEL) ? TUNNEL_LIMIT : FLOOR_LIMIT;
  const position_t target = c->monster->last_seen;
  if (is_on_grid(target.y, target.x)) {
    dijkstra_from_pos(d, dist_to_target, limit, target.x, target.y);
  } else {
    /* No run may start off the grid: treat the target as rock. */
    for (auto &row : dist_to_target) {
      for (uint32_t &dist : row) {
        dist = INT_MAX;
      }
    }
  }

  position_t best = c->pos;
  uint32_t best_dist = dist_to_target[c->pos.y][c->pos.x];
  const window_t w = smart_window(c->pos);
  for (int y = w.first_y; y <= w.last_y; y++) {
    for (int x = w.first_x; x <= w.last_x; x++) {
      const uint32_t dist = dist_to_target[y][x];
      if (dist < best_dist || (dist == best_dist && y == c->pos.y)) {
        best = cell(x, y);
        best_dist = dist;
      }
    }
  }
  return best;
}

/* One step straight at the target, diagonal when both coordinates differ;
 * hardness plays no part. On its target the monster steps at random. */
static position_t next_monster_move_dumb(dungeon_t *d, character_t *c)
{
  const position_t target = c->monster->last_seen;
  if (same_cell(target, c->pos)) {
    return random_step(d, c);
  }
  return cell(c->pos.x + sign(target.x - c->pos.x), c->pos.y + sign(target.y - c->pos.y));
}

/* The monster sees the player exactly when the player sees its cell. A
 * dumb monster out of sight forgets the player; a smart one keeps the
 * last place it saw them. */
static void update_target(const dungeon_t *d, character_t *c)
{
  monster_t *m = c->monster;
  if (has_characteristic(c, TELE) || d->pc_sight[c->pos.y][c->pos.x] != 0) {
    m->last_seen = d->player_pos;
  } else if (!has_characteristic(c, SMART)) {
    m->last_seen = c->pos;
  }
}

position_t monster_move(dungeon_t *d, character_t *c)
{
  if (!is_on_grid(c->pos.y, c->pos.x)) {
    return c->pos;
  }
  update_target(d, c);
  if (has_characteristic(c, ERRATIC) && randchance(ERRATIC_CHANCE)) {
    return random_step(d, c);
  }
  if (has_characteristic(c, SMART)) {
    return next_monster_move_smart(d, c);
  }
  return next_monster_move_dumb(d, c);
}
