#ifndef TEST_LEVEL_H
#define TEST_LEVEL_H

/*
 * Levels the tests make by hand or have generated: a record whose lists
 * are freed with it, and hardness laid out inside the border ring.
 */

#include <cstdint>

#include "dungeon.h"

constexpr uint8_t ROCK = 100;
constexpr uint8_t BORDER = 255;

/* A level record of the test's own; free_dungeon releases its lists (none
 * unless something filled them) at the end of the scope. */
struct OwnedLevel {
  dungeon_t d = {};

  OwnedLevel() = default;
  OwnedLevel(const OwnedLevel &) = delete;
  OwnedLevel &operator=(const OwnedLevel &) = delete;
  ~OwnedLevel() { free_dungeon(&d); }
};

/* Hardness border on the ring round the map and inside within it. */
void fill_hardness(dungeon_t &d, uint8_t inside, uint8_t border = BORDER);

/* Opens the cells from (x0, y0) to (x1, y1), both included: hardness 0. */
void open_cells(dungeon_t &d, int x0, int y0, int x1, int y1);

#endif /* TEST_LEVEL_H */
