#include "generate_dungeon.h"
int main() { return 0; }
