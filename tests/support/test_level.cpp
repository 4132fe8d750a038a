/*
 * The tests' hand-made levels.
 */
#include "test_level.h"

// The ring that is_border picks out gets border, every other cell inside.
void fill_hardness(dungeon_t &d, uint8_t inside, uint8_t border)
{
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++)
      d.hardness[y][x] = is_border(y, x) ? border : inside;
  }
}

// Reversed corners open nothing; both must lie on the map.
void open_cells(dungeon_t &d, int x0, int y0, int x1, int y1)
{
  for (int y = y0; y <= y1; y++) {
    for (int x = x0; x <= x1; x++)
      d.hardness[y][x] = 0;
  }
}
