#include "generator.h"
void gen_random_dungeon(dungeon_t *) {}
