#include "draw_dungeon.h"
