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
 * Nothing here draws at any other moment, under any version of the rules:
 * a version changes which cells a monster may start on, what the player
 * sees and what a command does, never the order of the draws.
 *
 * Every draw comes from the game's own generator state, made current as
 * each command begins and left whole as it ends, so two games in one
 * process each draw their own series and a saved state goes on where it
 * stood.
 *
 * What the versions change is asked of g->rules where it happens, so each
 * rule's old and new way stand side by side.
 */
#include "game_rules.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "generator.h"
#include "monster_reach.h"
#include "movement_logic.h"
#include "save_file.h"

/* The eight moves, in command order from COMMAND_NORTHWEST; the runs go
 * the same ways in the same order. */
static constexpr std::array<int8_t, 8> STEP_X = {-1, 0, 1, -1, 1, -1, 0, 1};
static constexpr std::array<int8_t, 8> STEP_Y = {-1, -1, -1, 0, 0, 1, 1, 1};
static_assert(COMMAND_SOUTHEAST - COMMAND_NORTHWEST + 1 == 8, "eight moves");
static_assert(COMMAND_RUN_SOUTHEAST - COMMAND_RUN_NORTHWEST + 1 == 8, "eight runs");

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

void update_sight(dungeon_t *d)
{
  sight_fill_lines(d);
}

void game_update_sight(game_t *g)
{
  sight_fill(&g->d, g->rules->sight);
}

/* Moves c from its cell to to, which nobody holds any more. */
static void step_to(game_t *g, character_t *c, position_t to)
{
  g->d.characters[c->pos.y][c->pos.x] = nullptr;
  c->pos = to;
  g->d.characters[to.y][to.x] = c;
  if (c->player) {
    g->d.player_pos = to;
    game_update_sight(g);
  }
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
    /* A new corridor: it may open the player's view. */
    game_update_sight(g);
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
  g->monsters_alive++;
  turn_enter(&g->turns, m);
  return m;
}

uint32_t game_moves_into(const dungeon_t *d, int y, int x)
{
  const uint8_t h = d->hardness[y][x];
  return h == 0 ? 1 : (h + TUNNEL_WEAR - 1u) / TUNNEL_WEAR;
}

void game_moves_to_player(const dungeon_t *d, uint32_t moves[MAP_HEIGHT][MAP_WIDTH], uint32_t limit)
{
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++)
      moves[y][x] = limit;
  }
  moves[d->player_pos.y][d->player_pos.x] = 0;
  /* A monster on a neighbour of (y, x) needs the moves into (y, x) and
   * then those from there. Every move costs at least 1, so the cells at n
   * are final once the cells below n have been spread: one sweep a count,
   * outward from the player. */
  for (uint32_t n = 0; n < limit; n++) {
    for (int y = 1; y < MAP_HEIGHT - 1; y++) {
      for (int x = 1; x < MAP_WIDTH - 1; x++) {
        if (moves[y][x] != n)
          continue;
        const uint32_t step = game_moves_into(d, y, x);
        for (size_t i = 0; i < STEP_X.size(); i++) {
          const int ny = y + STEP_Y[i];
          const int nx = x + STEP_X[i];
          if (!is_interior(ny, nx))
            continue;
          if (moves[ny][nx] > n + step)
            moves[ny][nx] = n + step;
        }
      }
    }
  }
}

uint32_t game_fair_start_moves(void)
{
  const int32_t player = turn_step(PC_SPEED) * FAIR_START_TURNS;
  const int32_t fastest = turn_step(MONSTER_SPEED_MAX);
  return static_cast<uint32_t>((player + fastest - 1) / fastest) + 1;
}

void game_place_monsters(game_t *g, uint32_t count)
{
  uint32_t moves[MAP_HEIGHT][MAP_WIDTH];
  const uint32_t fair = game_fair_start_moves();
  if (g->rules->fair_start)
    game_moves_to_player(&g->d, moves, fair);
  std::array<position_t, MAP_WIDTH * MAP_HEIGHT> cells;
  uint32_t free_cells = 0;
  for (int y = 1; y < MAP_HEIGHT - 1; y++) {
    for (int x = 1; x < MAP_WIDTH - 1; x++) {
      if (g->d.hardness[y][x] == 0 && !g->d.pc_sight[y][x] && !g->d.characters[y][x] &&
          (!g->rules->fair_start || moves[y][x] >= fair))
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
  game_update_sight(g);
}

bool game_set_up(game_t *g, uint32_t capacity)
{
  if (!g->rules)
    g->rules = rules_version_latest();
  random_adopt(&g->random);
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
  g->events = {};
  g->levels = 0;
  begin_level(g);
  return true;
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
  g->events.new_level = true;
  g->events.few_left =
      g->rules->guidance && g->state == GAME_PLAYING && g->monsters_alive <= FEW_LEFT;
  random_use(&g->random);
  return true;
}

bool game_start_as(game_t *g, uint32_t rules, uint32_t seed, uint32_t monsters, bool load,
                   dungeon_t *level)
{
  memset(g, 0, sizeof *g);
  g->rules = rules_version_find(rules);
  g->seed = seed;
  random_seed(&g->random, seed);
  if (level) {
    g->d = *level;
    *level = {};
  } else if (load) {
    load_dungeon(&g->d);
  } else {
    gen_random_dungeon(&g->d);
  }
  return start_on_level(g, monsters);
}

bool game_start(game_t *g, uint32_t seed, uint32_t monsters, bool load)
{
  return game_start_as(g, RULES_LATEST, seed, monsters, load, nullptr);
}

bool game_start_on(game_t *g, uint32_t seed, uint32_t monsters, dungeon_t *level)
{
  return game_start_as(g, RULES_LATEST, seed, monsters, true, level);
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
  g->events.new_level = true;
}

/* The staircases under the player. */
static uint32_t stairs_underfoot(const game_t *g)
{
  return stairs_on(&g->d, g->pc.pos.y, g->pc.pos.x);
}

/* What the player hears as a command ends, under rules that hear. */
static void note_heard(game_t *g)
{
  game_events_t &e = g->events;
  e.heard = nullptr;
  e.hearings = g->state == GAME_PLAYING ? game_heard(g, &e.heard, 1) : 0;
}

/* The player's own move; true when it took time. */
static bool player_move(game_t *g, command_t cmd)
{
  const int i = cmd - COMMAND_NORTHWEST;
  const int x = g->pc.pos.x + STEP_X[i];
  const int y = g->pc.pos.y + STEP_Y[i];
  if (!is_interior(y, x) || g->d.hardness[y][x] != 0) {
    g->events.blocked = true;
    return false;
  }
  enter(g, &g->pc, {.x = static_cast<uint8_t>(x), .y = static_cast<uint8_t>(y)});
  g->events.underfoot = stairs_underfoot(g);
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
      g->events.missing_stairs = up ? STAIR_UP : STAIR_DOWN;
      return false;
    }
    /* Up from the first level is another first level. */
    g->depth = up ? max(g->depth - 1, 1u) : g->depth + 1;
    g->player_turns++;
    if (g->rules->guidance)
      g->events.arrived_by = cmd;
    new_level(g);
    if (g->rules->guidance)
      g->events.few_left = g->state == GAME_PLAYING && g->monsters_alive <= FEW_LEFT;
    if (g->rules->hearing)
      note_heard(g);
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

static bool is_in_view(const game_t *g, const character_t *m)
{
  return m->alive && g->d.pc_sight[m->pos.y][m->pos.x] != 0;
}

/* A monster in view, or under rules that hear one heard: what stops a
 * run or a long rest. */
static bool monster_noticed(const game_t *g)
{
  for (uint32_t i = 0; i < g->monster_count; i++) {
    if (is_in_view(g, &g->monsters[i]) || game_hears(g, &g->monsters[i]))
      return true;
  }
  return false;
}

/* The monsters noticed before a turn, by their index: IN_VIEW, HEARD. */
typedef std::array<uint8_t, MAX_MONSTERS> in_view_t;
static constexpr uint8_t IN_VIEW = 1;
static constexpr uint8_t HEARD = 2;

static void note_in_view(const game_t *g, in_view_t *before)
{
  for (uint32_t i = 0; i < g->monster_count; i++) {
    const character_t *m = &g->monsters[i];
    (*before)[i] =
        static_cast<uint8_t>((is_in_view(g, m) ? IN_VIEW : 0) | (game_hears(g, m) ? HEARD : 0));
  }
}

/* Under rules that hear, a monster heard now that was not noticed before
 * the turn disturbs. */
static void note_new_hearings(game_t *g, const in_view_t &before)
{
  for (uint32_t i = 0; i < g->monster_count; i++) {
    if (!before[i] && game_hears(g, &g->monsters[i]))
      g->disturbed = true;
  }
}

/* Tells the monsters that came into view since before, under rules that
 * disturb; the game is then disturbed. */
static void tell_sightings(game_t *g, const in_view_t &before)
{
  game_events_t &e = g->events;
  const uint32_t earlier = e.sightings;
  for (uint32_t i = 0; i < g->monster_count; i++) {
    if ((before[i] & IN_VIEW) || !is_in_view(g, &g->monsters[i]))
      continue;
    if (e.sightings++ == 0)
      e.sighted = &g->monsters[i];
  }
  if (e.sightings != earlier)
    g->disturbed = true;
}

static void glimpse(game_t *g)
{
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++)
      g->events.glimpsed[y][x] |= g->d.pc_sight[y][x];
  }
}

/* One turn of the player's: cmd, then, when it took time, the monsters
 * until the player is next. True when it took time. */
/* Set from outside, even from a signal handler: see game_stop_flag. */
static volatile sig_atomic_t stop_asked;

volatile sig_atomic_t *game_stop_flag(void)
{
  return &stop_asked;
}

/* Whether the command under way is to stop now; it is cut then. */
static bool cut_short(game_t *g)
{
  g->cut = g->cut || stop_asked != 0;
  return g->cut;
}

static bool take_turn(game_t *g, command_t cmd)
{
  in_view_t before;
  if (g->rules->disturb)
    note_in_view(g, &before);
  if (!player_act(g, cmd))
    return false;
  g->player_turns++;
  turn_take(&g->turns); /* the player, whose turn it was */
  turn_again(&g->turns, &g->pc);
  for (character_t *c;
       g->state == GAME_PLAYING && !cut_short(g) && (c = turn_peek(&g->turns)) != &g->pc;) {
    turn_take(&g->turns);
    game_apply_wish(g, c, monster_move(&g->d, c));
    turn_again(&g->turns, c);
  }
  if (g->pc.next_turn > TURN_REBASE_AT)
    rebase_turns(g);
  glimpse(g);
  if (g->rules->disturb && g->state == GAME_PLAYING)
    tell_sightings(g, before);
  if (g->rules->hearing && g->state == GAME_PLAYING)
    note_new_hearings(g, before);
  return true;
}

/* What a runner heading (dx, dy) sees beside the way: whether each of the
 * two cells square to it is open floor, and whether it stands in a room.
 * A change is a side opening, a wall, or a doorway. */
static uint32_t surroundings(const game_t *g, int dx, int dy)
{
  const int x = g->pc.pos.x;
  const int y = g->pc.pos.y;
  const bool left = g->d.hardness[y + dx][x - dy] == 0;
  const bool right = g->d.hardness[y - dx][x + dy] == 0;
  return (left ? 1u : 0u) | (right ? 2u : 0u) | (is_in_room(&g->d, y, x) ? 4u : 0u);
}

/* Whether a run may take another step heading (dx, dy). */
static bool run_goes_on(const game_t *g, int dx, int dy)
{
  const int x = g->pc.pos.x + dx;
  const int y = g->pc.pos.y + dy;
  return !g->disturbed && !monster_noticed(g) && stairs_underfoot(g) == 0 && is_interior(y, x) &&
         g->d.hardness[y][x] == 0 && !g->d.characters[y][x];
}

static void run(game_t *g, command_t cmd)
{
  const command_t move = static_cast<command_t>(COMMAND_NORTHWEST + (cmd - COMMAND_RUN_NORTHWEST));
  const int dx = STEP_X[cmd - COMMAND_RUN_NORTHWEST];
  const int dy = STEP_Y[cmd - COMMAND_RUN_NORTHWEST];
  uint32_t beside = 0;
  for (uint32_t turn = 0; turn < RUN_TURNS_MAX && g->state == GAME_PLAYING && !g->cut; turn++) {
    if (turn > 0 && !run_goes_on(g, dx, dy))
      return;
    if (!take_turn(g, move))
      return;
    /* The first step leaves where the run began, which may differ. */
    const uint32_t now = surroundings(g, dx, dy);
    if (turn > 0 && now != beside)
      return;
    beside = now;
  }
}

static void rest_long(game_t *g)
{
  for (uint32_t turn = 0; turn < RUN_TURNS_MAX && g->state == GAME_PLAYING && !g->cut; turn++) {
    if (turn > 0 && (g->disturbed || monster_noticed(g)))
      return;
    take_turn(g, COMMAND_REST);
  }
  g->events.rested_out = g->rules->guidance && g->state == GAME_PLAYING;
}

/* The news of a command that left the player on the level: what is heard,
 * and, under rules that guide, the monsters left becoming few (left of
 * them before it). */
static void note_after_command(game_t *g, uint32_t left)
{
  if (g->rules->hearing)
    note_heard(g);
  if (g->rules->guidance && g->state == GAME_PLAYING && g->monsters_alive < left &&
      g->monsters_alive <= FEW_LEFT)
    g->events.few_left = true;
}

command_t game_command_for(const game_t *g, command_t cmd)
{
  const bool is_run = cmd >= COMMAND_RUN_NORTHWEST && cmd <= COMMAND_REST_LONG;
  return is_run && !g->rules->runs ? COMMAND_NONE : cmd;
}

void game_command(game_t *g, command_t cmd)
{
  if (g->state != GAME_PLAYING)
    return;
  random_use(&g->random);
  g->events = {};
  g->disturbed = false;
  g->cut = false;
  const uint32_t levels = g->levels;
  const uint32_t left = g->monsters_alive;
  cmd = game_command_for(g, cmd);
  if (cmd >= COMMAND_RUN_NORTHWEST && cmd <= COMMAND_RUN_SOUTHEAST)
    run(g, cmd);
  else if (cmd == COMMAND_REST_LONG)
    rest_long(g);
  else
    take_turn(g, cmd);
  glimpse(g);
  if (g->levels == levels)
    note_after_command(g, left);
  random_use(&g->random); /* whole again, for a save */
}

void game_end(game_t *g)
{
  random_release(&g->random);
  heap_delete(&g->turns);
  free_dungeon(&g->d);
  free(g->monsters);
  free(g->monster_data);
  g->monsters = nullptr;
  g->monster_data = nullptr;
  g->monster_count = 0;
  g->monster_capacity = 0;
}

/* ---- a game taken up from its records ---- */

/* Whether p is a cell a character may stand on: inside the border, open. */
static bool is_standing_cell(const dungeon_t *d, position_t p)
{
  return is_interior(p.y, p.x) && d->hardness[p.y][p.x] == 0;
}

/* What is wrong with monster i, or null. Between commands the player is
 * next: every living monster's turn comes at the player's or after it,
 * and within one step of its own, since it moved while its turn came
 * before the player's. */
static const char *monster_fault(const game_t *g, uint32_t i)
{
  const character_t &m = g->monsters[i];
  const monster_t &data = g->monster_data[i];
  if (data.characteristics >= MONSTER_KINDS)
    return "a monster's kind is not 0 to 15";
  if (m.speed < MONSTER_SPEED_MIN || m.speed > MONSTER_SPEED_MAX)
    return "a monster's speed is not 5 to 20";
  if (m.alive != 0 && m.alive != 1)
    return "a monster is neither alive nor dead";
  if (!is_standing_cell(&g->d, m.pos))
    return "a monster stands on rock or off the level";
  if (!is_on_grid(data.last_seen.y, data.last_seen.x))
    return "a monster last saw the player off the level";
  const int64_t pc_turn = g->pc.next_turn;
  const int64_t latest = pc_turn + turn_step(m.speed);
  if (m.next_turn < 0 || m.next_turn > latest || (m.alive && m.next_turn < pc_turn))
    return "a monster's turn does not come after the player's, within its step";
  return nullptr;
}

/* Whether the living characters stand on cells of their own. */
static bool each_has_a_cell(const game_t *g)
{
  uint8_t taken[MAP_HEIGHT][MAP_WIDTH] = {};
  taken[g->pc.pos.y][g->pc.pos.x] = 1;
  for (uint32_t i = 0; i < g->monster_count; i++) {
    const character_t &m = g->monsters[i];
    if (m.alive && taken[m.pos.y][m.pos.x]++)
      return false;
  }
  return true;
}

/* Whether the level's border is as the rules leave it: 255 all round on a
 * level generated, as it began on first (the level a --load game began
 * on, while it is still the game's level), since nothing digs the border. */
static bool border_kept(const game_t *g, const dungeon_t *first)
{
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      if (is_border(y, x) && g->d.hardness[y][x] != (first ? first->hardness[y][x] : UINT8_MAX))
        return false;
    }
  }
  return true;
}

/* Whether the counts can come of the turns: each staircase taken is a turn
 * and a new level, and each kill is a turn, a move into a monster on a
 * level that held it (at most monsters_wanted each, and on this one the
 * dead). No monster starts beside the player, and the player moves first
 * on a level, so the first turn that is no staircase is no kill either. */
static bool counts_fit(const game_t *g)
{
  const uint64_t stairs = g->levels - 1;
  uint64_t dead_here = 0;
  for (uint32_t i = 0; i < g->monster_count; i++)
    dead_here += g->monsters[i].alive == 0;
  const uint64_t kill_turns = g->player_turns - stairs;
  return g->depth != 0 && g->depth <= g->levels && stairs <= g->player_turns &&
         (g->kills == 0 || g->kills < kill_turns) &&
         g->kills <= stairs * g->monsters_wanted + dead_here;
}

const char *game_resume_fault(const game_t *g, const dungeon_t *first)
{
  if (!g->rules)
    return "its rules are not known";
  if (g->monsters_wanted > MAX_MONSTERS || g->monster_capacity != g->monsters_wanted)
    return "its monsters asked for are not its game's";
  if (g->monster_count == 0 || g->monster_count > g->monster_capacity)
    return "it holds no monsters, or more than its game places";
  if (g->levels == 0 || !counts_fit(g))
    return "its depth, levels, turns and kills do not fit together";
  if (!is_on_grid(g->pc.pos.y, g->pc.pos.x) || g->pc.pos.x != g->d.player_pos.x ||
      g->pc.pos.y != g->d.player_pos.y)
    return "the player is not on the level's player cell";
  /* Still on the level it began on, first: its border as it was there, and
   * the player where it began when not on open floor. */
  const dungeon_t *on_first = g->levels == 1 ? first : nullptr;
  if (!border_kept(g, on_first))
    return "the level's border is opened";
  if (!is_standing_cell(&g->d, g->pc.pos) &&
      !(on_first && g->pc.pos.x == on_first->player_pos.x && g->pc.pos.y == on_first->player_pos.y))
    return "the player stands on rock or on the border";
  if (g->pc.next_turn < 0 || g->pc.next_turn > TURN_REBASE_AT)
    return "the player's turn is out of range";
  uint32_t alive = 0;
  for (uint32_t i = 0; i < g->monster_count; i++) {
    if (const char *why = monster_fault(g, i))
      return why;
    alive += g->monsters[i].alive;
  }
  if (alive == 0)
    return "no monster is left, so the game is won";
  if (!each_has_a_cell(g))
    return "two characters stand on one cell";
  if (!random_state_goes_on(&g->random))
    return "its random generator's state is damaged";
  return nullptr;
}

void game_resume(game_t *g)
{
  memset(g->d.characters, 0, sizeof g->d.characters);
  heap_init(&g->turns, turn_cmp, nullptr);
  g->pc_data = {.target = g->pc.pos};
  g->pc.player = &g->pc_data;
  g->pc.monster = nullptr;
  g->pc.speed = PC_SPEED;
  g->pc.seq_num = 0;
  g->pc.alive = 1;
  g->pc.symbol = PC_SYMBOL;
  g->d.characters[g->pc.pos.y][g->pc.pos.x] = &g->pc;
  turn_enter(&g->turns, &g->pc);
  g->monsters_alive = 0;
  for (uint32_t i = 0; i < g->monster_count; i++) {
    character_t *m = &g->monsters[i];
    m->player = nullptr;
    m->monster = &g->monster_data[i];
    m->seq_num = static_cast<int32_t>(i + 1);
    m->symbol = SYMBOLS[m->monster->characteristics];
    if (!m->alive)
      continue;
    g->d.characters[m->pos.y][m->pos.x] = m;
    turn_enter(&g->turns, m);
    g->monsters_alive++;
  }
  g->state = GAME_PLAYING;
  g->events = {};
  g->disturbed = false;
  game_update_sight(g);
  if (g->rules->hearing)
    note_heard(g);
  random_use(&g->random);
}
