/*
 * Built outside the tree against an installed copy, with the headers
 * included as <qovarn/...> beside a util.h of its own: links the core and
 * the three game modules and checks that they work together, with no
 * terminal.
 * Prints "qovarn consumer: ok" and exits 0, or one "Error: " line per
 * failed check and exits 1.
 */

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <qovarn/display_result.h>
#include <qovarn/distance_map.h>
#include <qovarn/draw_dungeon.h>
#include <qovarn/generator.h>
#include <qovarn/movement_logic.h>
#include <util.h>

#ifndef CONSUMER_OWN_UTIL
#error "<util.h> found Qovarn's header instead of the consumer's own"
#endif

static int failures = 0;

static void check(bool ok, const char *what)
{
  if (!ok) {
    fprintf(stderr, "Error: %s\n", what);
    failures++;
  }
}

/* The open cell farthest from the source by non-tunnelling distance. */
static position_t farthest_open_cell(const uint32_t dist[MAP_HEIGHT][MAP_WIDTH])
{
  position_t best = {.x = 0, .y = 0};
  uint32_t best_dist = 0;
  for (uint8_t y = 0; y < MAP_HEIGHT; y++)
    for (uint8_t x = 0; x < MAP_WIDTH; x++)
      if (dist[y][x] != INT_MAX && dist[y][x] > best_dist) {
        best_dist = dist[y][x];
        best = {.x = x, .y = y};
      }
  return best;
}

int main()
{
  static dungeon_t d; /* static: zeroed, and too big for a small stack */
  static uint32_t dist[MAP_HEIGHT][MAP_WIDTH];

  srand(2019);
  gen_random_dungeon(&d);
  check(d.room_count >= MIN_ROOMS && d.room_count <= MAX_ROOMS, "room count out of range");
  check(d.hardness[0][0] == 255 && d.hardness[MAP_HEIGHT - 1][MAP_WIDTH - 1] == 255,
        "the border is not 255");
  const position_t pc_pos = d.player_pos;
  check(d.hardness[pc_pos.y][pc_pos.x] == 0, "the player is not on open floor");

  dijkstra_from_pos(&d, dist, 1, pc_pos.x, pc_pos.y);
  check(dist[pc_pos.y][pc_pos.x] == 0, "the player's own distance is not 0");

  /* A smart telepathic monster as far away as the floor allows takes one
   * step down the distance map towards the player. */
  pc_t pc_record = {.target = pc_pos};
  character_t player = {};
  player.player = &pc_record;
  player.pos = pc_pos;
  player.symbol = '@';
  monster_t kind = {.characteristics = NPC_SMART | NPC_TELE, .last_seen = {.x = 0, .y = 0}};
  character_t monster = {};
  monster.monster = &kind;
  monster.pos = farthest_open_cell(dist);
  monster.symbol = monster_chars[kind.characteristics];
  d.characters[pc_pos.y][pc_pos.x] = &player;
  d.characters[monster.pos.y][monster.pos.x] = &monster;

  const uint32_t before = dist[monster.pos.y][monster.pos.x];
  check(before >= 2, "no floor cell two steps from the player");
  const position_t next = monster_move(&d, &monster);
  check(kind.last_seen.x == pc_pos.x && kind.last_seen.y == pc_pos.y,
        "a telepathic monster did not learn the player's cell");
  check(dist[next.y][next.x] == before - 1, "the monster did not step towards the player");

  check(get_map_char(&d, pc_pos.y, pc_pos.x) == '@', "the screen module does not show the player");
  check(get_map_char(&d, monster.pos.y, monster.pos.x) == '3',
        "the screen module does not show the monster");
  check(instruction != nullptr && strcmp(instruction, "Press any key to exit.") == 0,
        "the end screens' prompt is wrong");

  /* Linked, but not called: there is no terminal here. */
  void (*const screen_calls[])(void) = {init_screen, destroy_screen, refresh_screen, display_win,
                                        display_lose};
  for (void (*call)(void) : screen_calls)
    check(call != nullptr, "a screen function did not link");

  free_dungeon(&d);
  if (failures != 0)
    return 1;
  puts("qovarn consumer: ok");
  return 0;
}
