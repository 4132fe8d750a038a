/* The level's own questions about a cell, and the release of its lists;
 * the record itself is the caller's. */
#include "dungeon.h"

#include <cstdlib>

bool is_in_room(const dungeon_t *d, int y, int x)
{
  for (uint16_t i = 0; i < d->room_count; i++) {
    const room_t &r = d->room_list[i];
    if (r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h)
      return true;
  }
  return false;
}

static bool is_listed(const position_t *list, uint16_t count, int y, int x)
{
  for (uint16_t i = 0; i < count; i++) {
    if (list[i].x == x && list[i].y == y)
      return true;
  }
  return false;
}

uint32_t stairs_on(const dungeon_t *d, int y, int x)
{
  uint32_t stairs = 0;
  if (is_listed(d->upstair_list, d->upstair_count, y, x))
    stairs |= STAIR_UP;
  if (is_listed(d->downstair_list, d->downstair_count, y, x))
    stairs |= STAIR_DOWN;
  return stairs;
}

void free_dungeon(dungeon_t *d)
{
  free(d->room_list);
  free(d->upstair_list);
  free(d->downstair_list);
}
