/*
 * The two ways of filling pc_sight. The lines are the first rules' and
 * stay exactly as they were, gaps and strays included, since old games
 * are played again under them.
 *
 * Shadowcasting scans the four quadrants (north, east, south, west) row
 * by row outward from the player. A row is a depth from the player and a
 * span of columns between two slopes; a wall narrows the span or splits
 * it in two, and each open part goes on to the next row. Slopes are kept
 * as fractions of integers, so no rounding decides what is seen. A floor
 * cell's centre in the light is symmetric by itself; the light can still
 * slip past a corner to a cell beyond floor it leaves dark, so a seen cell
 * must also be joined to the player by lit floor, asked from both ends to
 * stay symmetric.
 */
#include "sight.h"

#include <cstdlib>
#include <cstring>

/* Bresenham from the player to (x1, y1): every cell strictly between the
 * two is open floor. */
static bool line_is_clear(const dungeon_t *d, int x1, int y1)
{
  int x = d->player_pos.x;
  int y = d->player_pos.y;
  const int dx = abs(x1 - x);
  const int dy = -abs(y1 - y);
  const int sx = x < x1 ? 1 : -1;
  const int sy = y < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
    if (x == x1 && y == y1)
      return true;
    if (d->hardness[y][x] != 0)
      return false;
  }
}

static bool is_within_radius(int dx, int dy)
{
  return dx * dx + dy * dy <= SIGHT_RADIUS * SIGHT_RADIUS;
}

void sight_fill_lines(dungeon_t *d)
{
  memset(d->pc_sight, 0, sizeof d->pc_sight);
  const int px = d->player_pos.x;
  const int py = d->player_pos.y;
  d->pc_sight[py][px] = 1;
  for (int y = max(py - SIGHT_RADIUS, 0); y <= min(py + SIGHT_RADIUS, MAP_HEIGHT - 1); y++) {
    for (int x = max(px - SIGHT_RADIUS, 0); x <= min(px + SIGHT_RADIUS, MAP_WIDTH - 1); x++) {
      const int dx = x - px;
      const int dy = y - py;
      if ((dx != 0 || dy != 0) && is_within_radius(dx, dy) && line_is_clear(d, x, y))
        d->pc_sight[y][x] = 1;
    }
  }
}

/* num / den, den > 0. */
struct slope {
  int num;
  int den;
};

static int floor_div(int a, int b)
{
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

/* The edge of column col at depth: (2 col - 1) / (2 depth). */
static slope edge_slope(int depth, int col)
{
  return {.num = 2 * col - 1, .den = 2 * depth};
}

/* A grid of what is lit, [y][x]. */
typedef uint8_t lit_t[MAP_HEIGHT][MAP_WIDTH];

/* One quadrant's scan: its direction, the level and what it lights. */
struct quadrant {
  const dungeon_t *d;
  lit_t *lit;
  int ox, oy; /* the eye's cell */
  int dir;    /* 0 north, 1 east, 2 south, 3 west */
};

static void cell_of(const quadrant &q, int depth, int col, int *x, int *y)
{
  switch (q.dir) {
  case 0:
    *x = q.ox + col;
    *y = q.oy - depth;
    break;
  case 1:
    *x = q.ox + depth;
    *y = q.oy + col;
    break;
  case 2:
    *x = q.ox + col;
    *y = q.oy + depth;
    break;
  default:
    *x = q.ox - depth;
    *y = q.oy + col;
    break;
  }
}

/* Off the grid counts as wall, so a scan never leaves it. */
static bool blocks(const dungeon_t *d, int x, int y)
{
  return !is_on_grid(y, x) || d->hardness[y][x] != 0;
}

static void light(const quadrant &q, int x, int y)
{
  if (is_on_grid(y, x) && is_within_radius(x - q.ox, y - q.oy))
    (*q.lit)[y][x] = 1;
}

/* The row at depth between start and end, and what it leaves lit beyond. */
static void scan_row(const quadrant &q, int depth, slope start, slope end)
{
  if (depth > SIGHT_RADIUS)
    return;
  /* Columns from depth * start rounded half up to depth * end rounded half down. */
  const int first = floor_div(2 * depth * start.num + start.den, 2 * start.den);
  const int last = -floor_div(-(2 * depth * end.num - end.den), 2 * end.den);
  enum { NONE, WALL, FLOOR } before = NONE;
  for (int col = first; col <= last; col++) {
    int x = 0;
    int y = 0;
    cell_of(q, depth, col, &x, &y);
    const bool wall = blocks(q.d, x, y);
    const bool centre_lit =
        col * start.den >= depth * start.num && col * end.den <= depth * end.num;
    if (wall || centre_lit)
      light(q, x, y);
    if (before == WALL && !wall)
      start = edge_slope(depth, col);
    if (before == FLOOR && wall)
      scan_row(q, depth + 1, start, edge_slope(depth, col));
    before = wall ? WALL : FLOOR;
  }
  if (before == FLOOR)
    scan_row(q, depth + 1, start, end);
}

/* Shadowcasting from (x, y) into lit, which it clears first. */
static void cast(const dungeon_t *d, int x, int y, lit_t *lit)
{
  memset(lit, 0, sizeof *lit);
  (*lit)[y][x] = 1;
  for (int dir = 0; dir < 4; dir++)
    scan_row({.d = d, .lit = lit, .ox = x, .oy = y, .dir = dir}, 1, {.num = -1, .den = 1},
             {.num = 1, .den = 1});
}

/* Marks in reach the floor cells of lit that join (x, y) through lit floor
 * cells, neighbours diagonal ones included. */
static void join(const dungeon_t *d, const lit_t &lit, int x, int y, lit_t *reach)
{
  memset(reach, 0, sizeof *reach);
  static position_t queue[MAP_WIDTH * MAP_HEIGHT];
  size_t head = 0;
  size_t tail = 0;
  (*reach)[y][x] = 1;
  queue[tail++] = {.x = static_cast<uint8_t>(x), .y = static_cast<uint8_t>(y)};
  while (head < tail) {
    const position_t p = queue[head++];
    for (int ny = p.y - 1; ny <= p.y + 1; ny++) {
      for (int nx = p.x - 1; nx <= p.x + 1; nx++) {
        if (!is_on_grid(ny, nx) || (*reach)[ny][nx] || !lit[ny][nx] || d->hardness[ny][nx] != 0)
          continue;
        (*reach)[ny][nx] = 1;
        queue[tail++] = {.x = static_cast<uint8_t>(nx), .y = static_cast<uint8_t>(ny)};
      }
    }
  }
}

void sight_fill_shadowcast(dungeon_t *d)
{
  /* Static: five level-sized grids are more than a call should put on the
   * stack, and sight is computed one level at a time. */
  static lit_t lit, reach, their_lit, their_reach;
  const int px = d->player_pos.x;
  const int py = d->player_pos.y;
  cast(d, px, py, &lit);
  join(d, lit, px, py, &reach);
  memset(d->pc_sight, 0, sizeof d->pc_sight);
  /* A floor cell stays seen when the light joins it to the player and,
   * looking back from it, joins the player to it: asked both ways, the
   * answer is the same both ways. */
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      if (!reach[y][x])
        continue;
      cast(d, x, y, &their_lit);
      join(d, their_lit, x, y, &their_reach);
      d->pc_sight[y][x] = their_reach[py][px];
    }
  }
  /* A wall is seen where the light lit it beside a floor cell still seen. */
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      if (!lit[y][x] || d->hardness[y][x] == 0)
        continue;
      for (int ny = max(y - 1, 0); ny <= min(y + 1, MAP_HEIGHT - 1) && !d->pc_sight[y][x]; ny++) {
        for (int nx = max(x - 1, 0); nx <= min(x + 1, MAP_WIDTH - 1); nx++) {
          if (d->hardness[ny][nx] == 0 && d->pc_sight[ny][nx] && reach[ny][nx])
            d->pc_sight[y][x] = 1;
        }
      }
    }
  }
}

void sight_fill(dungeon_t *d, sight_rule_t rule)
{
  if (rule == SIGHT_SHADOWCAST)
    sight_fill_shadowcast(d);
  else
    sight_fill_lines(d);
}
