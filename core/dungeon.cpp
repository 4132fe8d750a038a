/* Release of a level's lists; the record itself is the caller's. */
#include "dungeon.h"

#include <cstdlib>

void free_dungeon(dungeon_t *d)
{
  free(d->room_list);
  free(d->upstair_list);
  free(d->downstair_list);
}
