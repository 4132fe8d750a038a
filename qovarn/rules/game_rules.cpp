/*
 * The rules of the game. The game record owns the level, the player and
 * the monsters; the level's characters grid points into them.
 *
 * Turns: every living character sits in a Fibonacci heap keyed by its
 * next_turn, ties broken by seq_num (the player 0, monsters 1, 2, ... in
 * the order they were placed), so one seed and one series of commands
 * always give one game. A character killed while queued is marked dead and
 * dropped when it comes up, since the heap cannot remove an inner node.
 *
 * Random draws, in order: the level (generator), then per monster its cell,
 * kind and speed, then whatever monster_move draws on each monster turn.
 * Nothing here draws at any other moment.
 */
#include "game_rules.h"

#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "generator.h"
#include "movement_logic.h"
#include "save_file.h"

/* The eight moves, in command order from COMMAND_NORTHWEST. */
static constexpr std::array<int8_t, 8> STEP_X = {-1, 0, 1, -1, 1, -1, 0, 1};
static constexpr std::array<int8_t, 8> STEP_Y = {-1, -1, -1, 0, 0, 1, 1, 1};
static_assert(COMMAND_SOUTHEAST - COMMAND_NORTHWEST + 1 == 8, "eight moves");

/* The sixteen combinations of the NPC_ bits. */
static constexpr uint32_t MONSTER_KINDS = 16;
static constexpr char SYMBOLS[] = MONSTER_SYMBOLS;
static_assert(sizeof SYMBOLS == MONSTER_KINDS + 1, "one symbol per kind");

/* When the player's clock passes this, every clock is wound back by the
 * same amount: the order stays, and next_turn never overflows however long
 * a game (or a replayed file) runs. */
static constexpr int32_t TURN_REBASE_AT = 1 << 30;

int32_t turn_cmp(const void *key, const void *with)
{
  const character_t *a = static_cast<const character_t *>(key);
  const character_t *b = static_cast<const character_t *>(with);
  if (a->next_turn != b->next_turn)
    return a->next_turn < b->next_turn ? -1 : 1;
  return (a->seq_num > b->seq_num) - (a->seq_num < b->seq_num);
}

int32_t turn_step(int32_t speed)
{
  return TURN_SCALE / speed;
}

void turn_enter(heap_t *h, character_t *c)
{
  heap_insert(h, c);
}

character_t *turn_peek(heap_t *h)
{
  character_t *c;
  while ((c = static_cast<character_t *>(heap_peek_min(h))) && !c->alive)
    heap_remove_min(h);
  return c;
}

character_t *turn_take(heap_t *h)
{
  character_t *c = turn_peek(h);
  if (c)
    heap_remove_min(h);
  return c;
}

void turn_again(heap_t *h, character_t *c)
{
  c->next_turn += turn_step(c->speed);
  turn_enter(h, c);
}

/* Adds a sentence to the message line; what does not fit is cut off. */
__attribute__((format(printf, 2, 3))) static void say(game_t *g, const char *format, ...)
{
  size_t used = strlen(g->message);
  if (used > 0 && used + 1 < sizeof g->message) {
    g->message[used++] = ' ';
    g->message[used] = '\0';
  }
  if (used + 1 >= sizeof g->message)
    return;
  va_list args;
  va_start(args, format);
  vsnprintf(g->message + used, sizeof g->message - used, format, args);
  va_end(args);
}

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

void update_sight(dungeon_t *d)
{
  memset(d->pc_sight, 0, sizeof d->pc_sight);
  const int px = d->player_pos.x;
  const int py = d->player_pos.y;
  d->pc_sight[py][px] = 1;
  for (int y = max(py - SIGHT_RADIUS, 0); y <= min(py + SIGHT_RADIUS, MAP_HEIGHT - 1); y++) {
    for (int x = max(px - SIGHT_RADIUS, 0); x <= min(px + SIGHT_RADIUS, MAP_WIDTH - 1); x++) {
      const int dx = x - px;
      const int dy = y - py;
      if ((dx != 0 || dy != 0) && dx * dx + dy * dy <= SIGHT_RADIUS * SIGHT_RADIUS &&
          line_is_clear(d, x, y))
        d->pc_sight[y][x] = 1;
    }
  }
}

static void mark_dirty(game_t *g, position_t p)
{
  g->dirty[p.y][p.x] = 1;
}

/* Moves c from its cell to to, which nobody holds any more. */
static void step_to(game_t *g, character_t *c, position_t to)
{
  g->d.characters[c->pos.y][c->pos.x] = nullptr;
  mark_dirty(g, c->pos);
  c->pos = to;
  g->d.characters[to.y][to.x] = c;
  mark_dirty(g, to);
  if (c->player) {
    g->d.player_pos = to;
    update_sight(&g->d);
  }
}

/* The monsters a message has named so far, in order, so that two of one
 * symbol can be told apart. A message names at most four: the player's
 * killer, the player's victim, a killer and its victim. */
struct named_monsters {
  std::array<const character_t *, 4> who;
  size_t count;
};

/* Words for monster m: "monster 2" for the first monster 2 the message
 * names, "another monster 2" for the second, and so on; the same monster
 * named again keeps its words. */
static void monster_words(named_monsters *n, const character_t *m, bool capital, char *out,
                          size_t size)
{
  static constexpr std::array<const char *, 4> ORDINAL = {"", "another ", "a third ", "a fourth "};
  size_t before = 0;
  size_t i = 0;
  for (; i < n->count && n->who[i] != m; i++)
    before += n->who[i]->symbol == m->symbol;
  if (i == n->count)
    n->who[n->count++] = m;
  snprintf(out, size, "%smonster %c", ORDINAL[before], m->symbol);
  if (capital)
    out[0] = static_cast<char>(toupper(static_cast<unsigned char>(out[0])));
}

/* Appends sentence to line (MESSAGE_SIZE bytes) when it fits whole. */
static bool add_sentence(char *line, const char *sentence)
{
  const size_t used = strlen(line);
  const size_t gap = used > 0 ? 1 : 0;
  if (used + gap + strlen(sentence) >= MESSAGE_SIZE)
    return false;
  snprintf(line + used, MESSAGE_SIZE - used, "%s%s", gap ? " " : "", sentence);
  return true;
}

/* Writes the message line from the events of the command so far. */
static void tell_events(game_t *g)
{
  const game_events_t &e = g->events;
  named_monsters named = {};
  char line[MESSAGE_SIZE] = "";
  char sentence[2 * MESSAGE_SIZE]; /* room for the longest, which add_sentence may refuse */
  char who[32];
  char whom[32];
  /* The last sentence about a kill ends with how many are left, while
   * there is a player to care. */
  char end[32];
  snprintf(end, sizeof end, e.pc_killer ? "." : "; %u left.", g->monsters_alive);
  if (e.pc_killer) {
    monster_words(&named, e.pc_killer, true, who, sizeof who);
    snprintf(sentence, sizeof sentence, "%s kills you.", who);
    add_sentence(line, sentence);
  }
  if (e.pc_victim) {
    monster_words(&named, e.pc_victim, false, whom, sizeof whom);
    snprintf(sentence, sizeof sentence, "You kill %s%s", whom, e.monster_kills ? "." : end);
    add_sentence(line, sentence);
  }
  if (e.monster_kills == 1) {
    monster_words(&named, e.killer, true, who, sizeof who);
    monster_words(&named, e.victim, false, whom, sizeof whom);
    snprintf(sentence, sizeof sentence, "%s kills %s%s", who, whom, end);
    if (!add_sentence(line, sentence)) {
      snprintf(sentence, sizeof sentence, "A monster fell%s", end);
      add_sentence(line, sentence);
    }
  } else if (e.monster_kills > 1) {
    snprintf(sentence, sizeof sentence, "%u monsters fell%s", e.monster_kills, end);
    add_sentence(line, sentence);
  }
  if (e.underfoot)
    add_sentence(line, e.underfoot);
  memcpy(g->message, line, sizeof line);
}

static void kill(game_t *g, character_t *killer, character_t *victim)
{
  game_events_t &e = g->events;
  victim->alive = 0;
  g->d.characters[victim->pos.y][victim->pos.x] = nullptr;
  if (victim->player) {
    g->state = GAME_LOST;
    e.pc_killer = killer;
  } else {
    g->monsters_alive--;
    if (killer->player) {
      g->kills++;
      e.pc_victim = victim;
      if (g->monsters_alive == 0)
        g->state = GAME_WON;
    } else if (e.monster_kills++ == 0) {
      e.killer = killer;
      e.victim = victim;
    }
  }
  tell_events(g);
}

/* c enters to, killing whoever stands there. */
static void enter(game_t *g, character_t *c, position_t to)
{
  character_t *occupant = g->d.characters[to.y][to.x];
  if (occupant)
    kill(g, c, occupant);
  step_to(g, c, to);
}

void game_apply_wish(game_t *g, character_t *m, position_t want)
{
  if ((want.x == m->pos.x && want.y == m->pos.y) || !is_interior(want.y, want.x))
    return;
  uint8_t *hardness = &g->d.hardness[want.y][want.x];
  if (*hardness != 0) {
    if (!has_characteristic(m, TUNNEL))
      return;
    *hardness = *hardness > TUNNEL_WEAR ? static_cast<uint8_t>(*hardness - TUNNEL_WEAR) : 0;
    if (*hardness != 0)
      return;
    /* A new corridor: it looks different and may open the player's view. */
    mark_dirty(g, want);
    update_sight(&g->d);
  }
  enter(g, m, want);
}

character_t *game_add_monster(game_t *g, position_t pos, uint32_t kind, int32_t speed)
{
  if (g->monster_count == g->monster_capacity)
    return nullptr;
  const uint32_t i = g->monster_count++;
  monster_t *data = &g->monster_data[i];
  character_t *m = &g->monsters[i];
  *data = {.characteristics = kind, .last_seen = pos};
  *m = {.player = nullptr,
        .monster = data,
        .pos = pos,
        .speed = speed,
        .seq_num = static_cast<int32_t>(i + 1),
        .next_turn = 0,
        .alive = 1,
        .symbol = SYMBOLS[kind]};
  g->d.characters[pos.y][pos.x] = m;
  mark_dirty(g, pos);
  g->monsters_alive++;
  turn_enter(&g->turns, m);
  return m;
}

void game_place_monsters(game_t *g, uint32_t count)
{
  std::array<position_t, MAP_WIDTH * MAP_HEIGHT> cells;
  uint32_t free_cells = 0;
  for (int y = 1; y < MAP_HEIGHT - 1; y++) {
    for (int x = 1; x < MAP_WIDTH - 1; x++) {
      if (g->d.hardness[y][x] == 0 && !g->d.pc_sight[y][x] && !g->d.characters[y][x])
        cells[free_cells++] = {.x = static_cast<uint8_t>(x), .y = static_cast<uint8_t>(y)};
    }
  }
  count = min(count, g->monster_capacity - g->monster_count);
  for (uint32_t placed = 0; placed < count && free_cells > 0; placed++) {
    const int32_t pick = randrange(0, static_cast<int32_t>(free_cells) - 1);
    const position_t pos = cells[pick];
    cells[pick] = cells[--free_cells];
    const int32_t kind = randrange(0, static_cast<int32_t>(MONSTER_KINDS) - 1);
    const int32_t speed = randrange(MONSTER_SPEED_MIN, MONSTER_SPEED_MAX);
    game_add_monster(g, pos, static_cast<uint32_t>(kind), speed);
  }
  if (g->monsters_alive == 0)
    g->state = GAME_WON;
}

/* Everything but the level and the monster records starts afresh: the
 * player on player_pos with its clock at 0, no monsters, nobody queued. */
static void begin_level(game_t *g)
{
  g->monster_count = 0;
  g->monsters_alive = 0;
  g->levels++;
  g->state = GAME_PLAYING;
  memset(g->d.characters, 0, sizeof g->d.characters);
  heap_init(&g->turns, turn_cmp, nullptr);
  g->pc_data = {.target = g->d.player_pos};
  g->pc = {.player = &g->pc_data,
           .monster = nullptr,
           .pos = g->d.player_pos,
           .speed = PC_SPEED,
           .seq_num = 0,
           .next_turn = 0,
           .alive = 1,
           .symbol = PC_SYMBOL};
  g->d.characters[g->pc.pos.y][g->pc.pos.x] = &g->pc;
  turn_enter(&g->turns, &g->pc);
  update_sight(&g->d);
  memset(g->dirty, 0, sizeof g->dirty);
  g->redraw = true;
}

bool game_set_up(game_t *g, uint32_t capacity)
{
  /* At least one record each, so that a null result always means failure. */
  g->monsters = static_cast<character_t *>(calloc(max(capacity, 1u), sizeof *g->monsters));
  g->monster_data = static_cast<monster_t *>(calloc(max(capacity, 1u), sizeof *g->monster_data));
  if (!g->monsters || !g->monster_data) {
    free(g->monsters);
    free(g->monster_data);
    g->monsters = nullptr;
    g->monster_data = nullptr;
    return false;
  }
  g->monster_capacity = capacity;
  g->depth = 1;
  g->message[0] = '\0';
  g->events = {};
  g->levels = 0;
  begin_level(g);
  return true;
}

static void greet(game_t *g)
{
  say(g, "Kill the %u monster%s! Move hjklyubn/arrows, rest ., stairs < >, quit Q.",
      g->monsters_alive, g->monsters_alive == 1 ? "" : "s");
}

/* The rest of game_start, once g->d holds the first level. */
static bool start_on_level(game_t *g, uint32_t monsters)
{
  g->monsters_wanted = min(monsters, static_cast<uint32_t>(MAX_MONSTERS));
  if (!game_set_up(g, g->monsters_wanted)) {
    free_dungeon(&g->d);
    g->d.room_list = nullptr;
    g->d.upstair_list = nullptr;
    g->d.downstair_list = nullptr;
    return false;
  }
  game_place_monsters(g, g->monsters_wanted);
  greet(g);
  return true;
}

bool game_start(game_t *g, uint32_t seed, uint32_t monsters, bool load)
{
  memset(g, 0, sizeof *g);
  g->seed = seed;
  srand(seed);
  if (load)
    load_dungeon(&g->d);
  else
    gen_random_dungeon(&g->d);
  return start_on_level(g, monsters);
}

bool game_start_on(game_t *g, uint32_t seed, uint32_t monsters, dungeon_t *level)
{
  memset(g, 0, sizeof *g);
  g->seed = seed;
  srand(seed);
  g->d = *level;
  *level = {};
  return start_on_level(g, monsters);
}

/* A staircase leads to a fresh level with fresh monsters, in the records
 * of the last ones. */
static void new_level(game_t *g)
{
  heap_delete(&g->turns);
  free_dungeon(&g->d);
  gen_random_dungeon(&g->d);
  begin_level(g);
  game_place_monsters(g, g->monsters_wanted);
  greet(g);
}

/* The staircases under the player. */
static uint32_t stairs_underfoot(const game_t *g)
{
  return stairs_on(&g->d, g->pc.pos.y, g->pc.pos.x);
}

/* The player's own move; true when it took time. */
static bool player_move(game_t *g, command_t cmd)
{
  const int i = cmd - COMMAND_NORTHWEST;
  const int x = g->pc.pos.x + STEP_X[i];
  const int y = g->pc.pos.y + STEP_Y[i];
  if (!is_interior(y, x) || g->d.hardness[y][x] != 0) {
    say(g, "Rock blocks the way.");
    return false;
  }
  enter(g, &g->pc, {.x = static_cast<uint8_t>(x), .y = static_cast<uint8_t>(y)});
  /* The player's symbol hides the staircase, so say what is underfoot. */
  const uint32_t stairs = stairs_underfoot(g);
  if (stairs & STAIR_UP)
    g->events.underfoot = "A staircase leads up here: < to climb.";
  else if (stairs & STAIR_DOWN)
    g->events.underfoot = "A staircase leads down here: > to descend.";
  if (g->events.underfoot)
    tell_events(g);
  return true;
}

/* Carries out cmd; true when it took time and the monsters act next. */
static bool player_act(game_t *g, command_t cmd)
{
  switch (cmd) {
  case COMMAND_NONE:
    return false;
  case COMMAND_QUIT:
    g->state = GAME_QUIT;
    return false;
  case COMMAND_REST:
    return true;
  case COMMAND_UPSTAIRS:
  case COMMAND_DOWNSTAIRS: {
    const bool up = cmd == COMMAND_UPSTAIRS;
    if (!(stairs_underfoot(g) & (up ? STAIR_UP : STAIR_DOWN))) {
      say(g, "There is no staircase %s here.", up ? "up" : "down");
      return false;
    }
    /* Up from the first level is another first level. */
    g->depth = up ? max(g->depth - 1, 1u) : g->depth + 1;
    g->player_turns++;
    new_level(g);
    return false;
  }
  default:
    return player_move(g, cmd);
  }
}

/* Winds every clock back by the player's, which is the least of the queued
 * ones now that the player is next. A clock below it belongs to a monster
 * killed and dropped from the queue before; it only has to stay in range,
 * however many wind-backs follow. */
static void rebase_turns(game_t *g)
{
  const int32_t now = g->pc.next_turn;
  g->pc.next_turn = 0;
  for (uint32_t i = 0; i < g->monster_count; i++) {
    int32_t &turn = g->monsters[i].next_turn;
    turn = turn >= now ? turn - now : 0;
  }
}

void game_command(game_t *g, command_t cmd)
{
  if (g->state != GAME_PLAYING)
    return;
  g->message[0] = '\0';
  g->events = {};
  if (!player_act(g, cmd))
    return;
  g->player_turns++;
  turn_take(&g->turns); /* the player, whose turn it was */
  turn_again(&g->turns, &g->pc);
  for (character_t *c; g->state == GAME_PLAYING && (c = turn_peek(&g->turns)) != &g->pc;) {
    turn_take(&g->turns);
    game_apply_wish(g, c, monster_move(&g->d, c));
    turn_again(&g->turns, c);
  }
  if (g->pc.next_turn > TURN_REBASE_AT)
    rebase_turns(g);
}

void game_end(game_t *g)
{
  heap_delete(&g->turns);
  free_dungeon(&g->d);
  free(g->monsters);
  free(g->monster_data);
  g->monsters = nullptr;
  g->monster_data = nullptr;
  g->monster_count = 0;
  g->monster_capacity = 0;
}
