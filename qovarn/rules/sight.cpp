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
 *
 * A cast reaches no farther than the radius, so it works in a window of
 * the grid round its eye, on a copy of the level's open floor padded with
 * rock, and nothing is cleared or searched beyond the window.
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

namespace {

constexpr int RADIUS = SIGHT_RADIUS;

/* A slope, column over depth, as a whole number of 1/SLOPE_UNIT: every
 * slope a cast meets, a cell's edge (2 col - 1) / (2 depth) or its centre
 * col / depth at a depth up to the radius, is one exactly, so no rounding
 * decides what is seen. */
constexpr int SLOPE_UNIT = 1680; /* 2 x 840, the least common multiple of 1 to 8 */
static_assert(SIGHT_RADIUS <= 8, "SLOPE_UNIT holds every slope of the radius");

/* SLOPE_UNIT / (2 depth), for each depth. */
constexpr int HALF_OVER_DEPTH[RADIUS + 1] = {0, 840, 420, 280, 210, 168, 140, 120, 105};
static_assert(HALF_OVER_DEPTH[RADIUS] * 2 * RADIUS == SLOPE_UNIT, "one entry a depth");

/* The edge of column col at depth: (2 col - 1) / (2 depth). */
constexpr int edge_slope(int depth, int col)
{
  return (2 * col - 1) * HALF_OVER_DEPTH[depth];
}

/* a / b rounded down, b > 0. */
constexpr int floor_div(int a, int b)
{
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

/* Open floor of the level, 1 a cell, with rock all round: a cast from any
 * cell of the grid reads inside it, and off the grid reads as wall. */
constexpr int PAD = 2 * RADIUS + 2;
constexpr int OPEN_W = MAP_WIDTH + 2 * PAD;
constexpr int OPEN_H = MAP_HEIGHT + 2 * PAD;
typedef uint8_t open_t[OPEN_H][OPEN_W];

/* The cells a cast can light, round its eye, (dx, dy) each from -RADIUS - 1
 * to RADIUS + 1, row by row; the eye is CENTRE. The outermost ring is never
 * lit, so a walk to a lit cell's neighbours needs no test of the edge. */
constexpr int WIN = 2 * RADIUS + 3;
constexpr int CENTRE = (RADIUS + 1) * WIN + RADIUS + 1;
typedef uint8_t window_t[WIN * WIN];

/* A quadrant's axes, as steps along the open grid and along a window: its
 * depth goes away from the eye, its columns across; 0 north, 1 east, 2
 * south, 3 west, the same cells as x, y = eye + col, - depth (north),
 * + depth, + col (east), + col, + depth (south), - depth, + col (west). */
template <int DIR>
struct axes {
  static constexpr int depth(int row)
  {
    return DIR == 0 ? -row : DIR == 1 ? 1 : DIR == 2 ? row : -1;
  }
  static constexpr int col(int row) { return DIR % 2 == 0 ? 1 : row; }
};

/* What a cast lights, each cell with its depth, column and whether it is a
 * wall: every cell into a window, or only the floor of one quadrant, as a
 * mask of columns (bit col + RADIUS) for each depth. */
struct into_window {
  uint8_t *eye;
};
struct into_rows {
  uint32_t *rows;
};

template <int DIR>
inline void light(into_window &w, int depth, int col, bool)
{
  w.eye[depth * axes<DIR>::depth(WIN) + col * axes<DIR>::col(WIN)] = 1;
}

template <int DIR>
inline void light(into_rows &r, int depth, int col, bool wall)
{
  if (!wall)
    r.rows[depth] |= 1u << (col + RADIUS);
}

/* The row at depth between start and end, and what it leaves lit beyond,
 * the rows from the eye at eye down to max_depth. */
template <int DIR, typename Out>
static void scan_row(const uint8_t *eye, Out &out, int depth, int max_depth, int start, int end)
{
  if (depth > max_depth)
    return;
  /* Columns from depth * start rounded half up to depth * end rounded half down. */
  const int first = floor_div(2 * depth * start + SLOPE_UNIT, 2 * SLOPE_UNIT);
  const int last = -floor_div(-(2 * depth * end - SLOPE_UNIT), 2 * SLOPE_UNIT);
  const uint8_t *row = eye + depth * axes<DIR>::depth(OPEN_W);
  enum { NONE, WALL, FLOOR } before = NONE;
  for (int col = first; col <= last; col++) {
    const bool wall = !row[col * axes<DIR>::col(OPEN_W)];
    const bool centre_lit = col * SLOPE_UNIT >= depth * start && col * SLOPE_UNIT <= depth * end;
    if ((wall || centre_lit) && depth * depth + col * col <= RADIUS * RADIUS)
      light<DIR>(out, depth, col, wall);
    if (before == WALL && !wall)
      start = edge_slope(depth, col);
    if (before == FLOOR && wall)
      scan_row<DIR>(eye, out, depth + 1, max_depth, start, edge_slope(depth, col));
    before = wall ? WALL : FLOOR;
  }
  if (before == FLOOR)
    scan_row<DIR>(eye, out, depth + 1, max_depth, start, end);
}

template <int DIR, typename Out>
inline void scan_quadrant(const uint8_t *eye, Out &out, int max_depth)
{
  scan_row<DIR>(eye, out, 1, max_depth, -SLOPE_UNIT, SLOPE_UNIT);
}

/* Shadowcasting from eye into lit, which is clear. */
void cast(const uint8_t *eye, window_t &lit)
{
  into_window w = {.eye = lit + CENTRE};
  lit[CENTRE] = 1;
  scan_quadrant<0>(eye, w, RADIUS);
  scan_quadrant<1>(eye, w, RADIUS);
  scan_quadrant<2>(eye, w, RADIUS);
  scan_quadrant<3>(eye, w, RADIUS);
}

/* The window's eight neighbours of a cell, and the same steps on the open
 * grid. */
constexpr int NEAR_WIN[8] = {-WIN - 1, -WIN, -WIN + 1, -1, 1, WIN - 1, WIN, WIN + 1};
constexpr int NEAR_OPEN[8] = {-OPEN_W - 1, -OPEN_W,    -OPEN_W + 1, -1,
                              1,           OPEN_W - 1, OPEN_W,      OPEN_W + 1};

/* Marks in reach (clear) the lit floor cells that join the eye through lit
 * floor cells, diagonal neighbours included, and lists them in found, the
 * eye first, as window cells; returns how many. Stops early, with a short
 * list, once it marks stop (-1: never). */
int join(const uint8_t *eye, const window_t &lit, window_t &reach, int16_t *found, int stop)
{
  int head = 0;
  int tail = 0;
  reach[CENTRE] = 1;
  found[tail++] = CENTRE;
  while (head < tail) {
    const int w = found[head++];
    const uint8_t *open = eye + (w / WIN - RADIUS - 1) * OPEN_W + w % WIN - RADIUS - 1;
    for (int i = 0; i < 8; i++) {
      const int n = w + NEAR_WIN[i];
      if (reach[n] || !lit[n] || !open[NEAR_OPEN[i]])
        continue;
      reach[n] = 1;
      found[tail++] = static_cast<int16_t>(n);
      if (n == stop)
        return tail;
    }
  }
  return tail;
}

/* Whether lit floor seen from eye joins it to the cell (dx, dy) off: the
 * question asked back from every floor cell the player's light reaches.
 * Most often a path through the one quadrant that holds the cell, never
 * turning back towards the eye, shows it within the rows up to the cell;
 * else the whole cast answers. */
bool joins_back(const uint8_t *eye, int dx, int dy)
{
  const bool upright = abs(dy) >= abs(dx);
  const int depth = upright ? abs(dy) : abs(dx);
  const int col = upright ? dx : dy;
  uint32_t rows[RADIUS + 1] = {};
  into_rows r = {.rows = rows};
  if (upright && dy < 0)
    scan_quadrant<0>(eye, r, depth);
  else if (!upright && dx > 0)
    scan_quadrant<1>(eye, r, depth);
  else if (upright)
    scan_quadrant<2>(eye, r, depth);
  else
    scan_quadrant<3>(eye, r, depth);
  uint32_t at = 1u << RADIUS;
  for (int i = 1; i <= depth && at; i++) {
    uint32_t next = (at | at << 1 | at >> 1) & rows[i];
    for (uint32_t grown = next; grown;) {
      grown = (next << 1 | next >> 1) & rows[i] & ~next;
      next |= grown;
    }
    at = next;
  }
  if (at >> (col + RADIUS) & 1)
    return true;

  static window_t lit, reach;
  static int16_t found[WIN * WIN];
  memset(lit, 0, sizeof lit);
  memset(reach, 0, sizeof reach);
  cast(eye, lit);
  const int target = CENTRE + dy * WIN + dx;
  join(eye, lit, reach, found, target);
  return reach[target];
}

} // namespace

void sight_fill_shadowcast(dungeon_t *d)
{
  /* Static: the grids are more than a call should put on the stack, and
   * sight is computed one level at a time. The open grid's rock round the
   * edge is never written. */
  static open_t open;
  static window_t lit, reach, seen;
  static int16_t found[WIN * WIN];
  const int px = d->player_pos.x;
  const int py = d->player_pos.y;
  /* Only the cells within two radii of the player are ever read. */
  const int x0 = max(px - 2 * RADIUS - 1, 0);
  const int x1 = min(px + 2 * RADIUS + 1, MAP_WIDTH - 1);
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = x0; x <= x1; x++)
      open[y + PAD][x + PAD] = d->hardness[y][x] == 0;
  }
  const uint8_t *eye = &open[py + PAD][px + PAD];
  memset(lit, 0, sizeof lit);
  memset(reach, 0, sizeof reach);
  memset(seen, 0, sizeof seen);
  cast(eye, lit);
  const int reached = join(eye, lit, reach, found, -1);

  /* A floor cell stays seen when the light joins it to the player and,
   * looking back from it, joins the player to it: asked both ways, the
   * answer is the same both ways. The player's own cell is always seen. */
  memset(d->pc_sight, 0, sizeof d->pc_sight);
  d->pc_sight[py][px] = 1;
  seen[CENTRE] = *eye;
  for (int i = 1; i < reached; i++) {
    const int w = found[i];
    const int dx = w % WIN - RADIUS - 1;
    const int dy = w / WIN - RADIUS - 1;
    if (joins_back(eye + dy * OPEN_W + dx, -dx, -dy)) {
      seen[w] = 1;
      d->pc_sight[py + dy][px + dx] = 1;
    }
  }
  /* A wall is seen where the light lit it beside a floor cell still seen. */
  const int left = max(px - RADIUS, 0) - px;
  const int right = min(px + RADIUS, MAP_WIDTH - 1) - px;
  for (int dy = max(py - RADIUS, 0) - py; dy <= min(py + RADIUS, MAP_HEIGHT - 1) - py; dy++) {
    const uint8_t *floor = eye + dy * OPEN_W;
    uint8_t *sight = d->pc_sight[py + dy] + px;
    for (int dx = left; dx <= right; dx++) {
      const uint8_t *s = seen + CENTRE + dy * WIN + dx;
      const int beside =
          s[-WIN - 1] | s[-WIN] | s[-WIN + 1] | s[-1] | s[1] | s[WIN - 1] | s[WIN] | s[WIN + 1];
      sight[dx] |= lit[CENTRE + dy * WIN + dx] & !floor[dx] & beside;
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
