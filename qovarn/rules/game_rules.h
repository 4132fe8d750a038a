#ifndef GAME_RULES_H
#define GAME_RULES_H

/*
 * The rules of the game, without a screen: the game record, turn order,
 * the player's commands, what happens to a monster's wish, fights, the
 * player's line of sight and the end of the game. The game program draws
 * what this module leaves in the record; the tests drive it directly.
 */

#include <csignal>
#include <cstddef>

#include "dungeon.h"
#include "heap.h"
#include "rules_version.h"
#include "sight.h"

/* A character's turns come TURN_SCALE / speed time units apart, so the
 * step falls as the speed rises. */
#define TURN_SCALE 1000
#define PC_SPEED 10
#define MONSTER_SPEED_MIN 5
#define MONSTER_SPEED_MAX 20

/* Hardness a tunnelling monster grinds off the rock it wants, each turn. */
#define TUNNEL_WEAR 85

/* Under a fair start no monster, however fast and whether it tunnels,
 * can reach the player's cell within the player's first this many turns
 * of rest. */
#define FAIR_START_TURNS 5

/* The most turns one run or one long rest takes: more than a row is long,
 * and a rest the player can sit out. */
#define RUN_TURNS_MAX 100

#define DEFAULT_MONSTERS 10
/* More than a level has open cells out of sight; the rest are not placed. */
#define MAX_MONSTERS 1000

#define PC_SYMBOL '@'

/* The message line's text and its terminating zero: the line is one
 * screen row, as wide as a map row. */
#define MESSAGE_SIZE (MAP_WIDTH + 1)

/* What a key asks for. The eight moves run row by row from north-west,
 * as the compass rose reads. */
typedef enum command {
  COMMAND_NONE, /* a key with no meaning: no time passes */
  COMMAND_NORTHWEST,
  COMMAND_NORTH,
  COMMAND_NORTHEAST,
  COMMAND_WEST,
  COMMAND_EAST,
  COMMAND_SOUTHWEST,
  COMMAND_SOUTH,
  COMMAND_SOUTHEAST,
  COMMAND_REST,
  COMMAND_UPSTAIRS,   /* only on an up staircase */
  COMMAND_DOWNSTAIRS, /* only on a down staircase */
  COMMAND_QUIT,
  /* The runs, in the order of the moves, and the long rest: rules that
   * know no runs take them for COMMAND_NONE. */
  COMMAND_RUN_NORTHWEST,
  COMMAND_RUN_NORTH,
  COMMAND_RUN_NORTHEAST,
  COMMAND_RUN_WEST,
  COMMAND_RUN_EAST,
  COMMAND_RUN_SOUTHWEST,
  COMMAND_RUN_SOUTH,
  COMMAND_RUN_SOUTHEAST,
  COMMAND_REST_LONG
} command_t;

typedef enum game_state {
  GAME_PLAYING,
  GAME_WON,  /* no monster is left on the level */
  GAME_LOST, /* a monster entered the player's cell */
  GAME_QUIT
} game_state_t;

/* What the command being carried out has brought about so far, for the
 * player to be told (see words_turn). Pointers are into the game's own
 * character records. */
typedef struct game_events {
  bool new_level;               /* the game began, or a staircase led to a fresh level */
  bool blocked;                 /* the move was into rock: it took no time */
  uint32_t missing_stairs;      /* STAIR_UP or STAIR_DOWN: none to take here, no time taken */
  const character_t *pc_killer; /* the monster that killed the player, or null */
  const character_t *pc_victim; /* the monster the player killed, or null */
  const character_t *killer;    /* the first monster to kill a monster, or null */
  const character_t *victim;    /* whom killer killed */
  uint32_t monster_kills;       /* monsters killed by monsters */
  uint32_t underfoot;           /* the staircases the player's move ended on (stairs_on) */
  const character_t *sighted;   /* the first monster to come into view, or null */
  uint32_t sightings;           /* monsters that came into view */
  /* Under rules that hear: the nearest monster heard as the command ends
   * (see game_heard), or null, and how many are heard then. */
  const character_t *heard;
  uint32_t hearings;
  /* Under rules that guide: the monsters left became FEW_LEFT or fewer,
   * or fewer still, or a level began with that few (game_few_left says
   * where they are). */
  bool few_left;
  bool rested_out; /* under rules that guide: a long rest lasted all its RUN_TURNS_MAX turns */
  /* Under rules that guide: the staircase (COMMAND_UPSTAIRS or
   * COMMAND_DOWNSTAIRS) that led to the level begun, else COMMAND_NONE. */
  command_t arrived_by;
  /* Cells the player saw at the end of some turn of the command, so that
   * a run remembers what it passed. */
  uint8_t glimpsed[MAP_HEIGHT][MAP_WIDTH];
} game_events_t;

/*
 * One game. The record belongs to the game program; game_start fills it and
 * game_end releases what it holds. Between commands it is the player's turn
 * (or the game is over). Nothing in it is the screen's: what the player is
 * told and shown follows from the game and the last command's events.
 */
typedef struct game {
  const rules_version_t *rules; /* the version the game is played under, for good */
  uint32_t seed;  /* what game_start seeded the game's generator with */
  dungeon_t d;    /* the level being played; its lists are the game's */
  character_t pc; /* the player, always pc.player == &pc_data */
  pc_t pc_data;
  character_t *monsters;   /* monster_capacity records, calloc'd, reused by every level */
  monster_t *monster_data; /* monsters[i].monster == &monster_data[i] */
  uint32_t monster_capacity;
  uint32_t monster_count;   /* placed on this level */
  uint32_t monsters_alive;  /* of those, still standing */
  uint32_t monsters_wanted; /* asked for on each level */
  heap_t turns;             /* living characters by next_turn, then seq_num; the dead
                               are dropped when they come up */
  game_state_t state;
  uint32_t depth; /* the level's: 1 for the first, one more for each > taken, one less for < */
  uint32_t player_turns; /* the player's moves, rests and staircases taken */
  uint32_t kills;        /* monsters the player killed, on every level */
  uint32_t levels;       /* levels entered so far, this one included: a change means a new level */
  random_state_t random; /* the generator the game draws from, whole between commands */
  game_events_t events;  /* of the last command, no part of the game's state */
  /* The last command ended on a monster coming into view: keys typed
   * ahead of it were typed blind and are to be dropped, not played. */
  bool disturbed;
  /* A stop (game_stop_flag) cut the last command short, between two
   * monsters' turns: the records are no game between two commands any
   * more, only to be ended. */
  bool cut;
} game_t;

QOVARN_BEGIN_C

/* The flag that stops every command under way: set (from a signal
 * handler, say), a command stops before its next monster's turn and sets
 * cut, so that a game that must end now never waits for a long command
 * (a run, a long rest, a level full of smart monsters). Clear it to play
 * on. */
volatile sig_atomic_t *game_stop_flag(void);

/* Starts a game under the rules of version rules, one rules_version_find
 * knows: seeds the game's generator with seed (the series srand gives),
 * then takes the first level, which is
 * level when it is not null (the game takes its lists, leaving it empty),
 * else loaded from the save file when load is set (load_dungeon ends the
 * program on a missing file), else generated. The random draws are the
 * same whichever way the level came, so a level kept from the save file
 * gives the game it gave then. Then the player on player_pos and up to
 * monsters monsters (no more than MAX_MONSTERS). False, with nothing held,
 * when memory runs out. */
bool game_start_as(game_t *g, uint32_t rules, uint32_t seed, uint32_t monsters, bool load,
                   dungeon_t *level);

/* game_start_as under RULES_LATEST, on a level generated or loaded. */
bool game_start(game_t *g, uint32_t seed, uint32_t monsters, bool load);

/* game_start_as under RULES_LATEST, on level. */
bool game_start_on(game_t *g, uint32_t seed, uint32_t monsters, dungeon_t *level);

/* cmd as g's rules know it: COMMAND_NONE for a command they do not have. */
command_t game_command_for(const game_t *g, command_t cmd);

/* Carries out the player's command; when it took time, the monsters act
 * until the player's turn comes again or the game is over. A command that
 * takes no time (a move into rock, a staircase that is not there, an
 * unknown key) changes only the events. Ignored once the game is over.
 *
 * A run moves the player on, one turn a step, the first step as the move
 * of that way; before each step after it, the run stops where there is
 * something worth stopping for: a monster in view, a staircase underfoot,
 * a wall or a character ahead, or a change beside the way (a side opening
 * or a wall, a doorway between a room and a corridor). A long rest rests
 * turn after turn until a monster is in view. Both take at most
 * RUN_TURNS_MAX turns and stop when the game ends.
 *
 * Under rules that disturb, a monster that comes into view at the end of
 * a turn is an event (sighted) and sets disturbed. Under rules that hear,
 * so does a monster heard at the end of a turn that was neither heard nor
 * in view before it (heard), and a run or a long rest goes on only while
 * no monster is heard.
 *
 * Its events start afresh: the kills, what came into view, the staircase
 * the player stepped onto, a fresh level. */
void game_command(game_t *g, command_t cmd);

/* Releases the level's lists, the monsters and the turn queue; rand()
 * goes on from a copy of the game's generator. */
void game_end(game_t *g);

/* Whether g's records can be a game between two commands, as a saved
 * game's state fills them: null if so, else what is wrong. Filled are d
 * (its lists included), the player's pos and next_turn, monster_count
 * monsters' pos, speed, next_turn and alive with their characteristics
 * and last_seen, monster_capacity, monsters_wanted, depth, player_turns,
 * kills, levels, rules, seed and random; nothing else is read. The
 * per-command fields (events, disturbed) start afresh.
 * first is the level the game began on when it came from the save file
 * (--load), null for a level generated: on it alone may the border be
 * other than 255 all round, as it was there, and the player stand where
 * it began though that is rock or the border. Refused is what the rules
 * cannot reach: characters on rock or the border, or on one cell; a
 * border opened; counts that turns cannot give (a depth past the levels
 * entered, more kills than the turns that were no staircase and no first
 * turn, or than the monsters of the levels entered); a generator that
 * cannot go on (random_state_goes_on). */
const char *game_resume_fault(const game_t *g, const dungeon_t *first);

/* Goes on with the game whose records game_resume_fault passed: links the
 * characters to their data, the level and the turn queue, and fills what
 * follows from the records (the monsters left, the player's sight, the
 * symbols). */
void game_resume(game_t *g);

/* The pieces game_start is made of, for a level filled by other means.
 * game_set_up takes the generator as it stands (random_adopt) and d as
 * it stands (its lists become the game's), puts the player on
 * d.player_pos at depth 1, computes pc_sight and makes room for capacity
 * monsters; false, with nothing held but d's lists, when memory
 * runs out. The game is played under g->rules, or RULES_LATEST's when
 * that is null. */
bool game_set_up(game_t *g, uint32_t capacity);

/* Places up to count monsters (no more than the room left) with
 * game_add_monster. Each draws, in this order, its cell with randrange
 * among the interior open cells that the player does not see and nobody
 * stands on, its kind randrange(0, 15) and its speed
 * randrange(MONSTER_SPEED_MIN, MONSTER_SPEED_MAX). Under a fair start the
 * cells are only those from which the fastest monster, tunnelling or not,
 * needs more than FAIR_START_TURNS of the player's turns to reach the
 * player (see game_fair_start_moves). Stops early when no such cell is
 * left. Declares the game won when no monster stands. */
void game_place_monsters(game_t *g, uint32_t count);

/* Puts a monster of kind (the NPC_ bits) and speed on pos, which must be
 * on the grid and free, and gives it its first turn at time 0; its target
 * starts as its own cell. Null when there is no room left. */
character_t *game_add_monster(game_t *g, position_t pos, uint32_t kind, int32_t speed);

/* What becomes of monster m wanting the cell want (monster_move's answer):
 * its own cell or a border cell, it stays; rock, a monster that does not
 * tunnel stays, one that tunnels grinds TUNNEL_WEAR off it and enters when
 * that leaves open floor (a corridor from then on); entering a cell kills
 * whoever stands there, which adds to the events of the command under
 * way. */
void game_apply_wish(game_t *g, character_t *m, position_t want);

/* The moves a monster needs to enter (y, x) of the interior, tunnelling if
 * need be: one onto open floor; into rock, as many as a tunneller takes
 * to grind it open, TUNNEL_WEAR off it a move, entering with the move
 * that leaves it open. */
uint32_t game_moves_into(const dungeon_t *d, int y, int x);

/* The fewest moves that bring a monster from a cell of d to the player:
 * onto open floor one move, into rock as many as a tunneller needs to
 * grind it away (a monster that does not tunnel needs no fewer); the
 * border stops every monster. Into moves, counted up to limit: cells that
 * need limit or more hold limit. */
void game_moves_to_player(const dungeon_t *d, uint32_t moves[MAP_HEIGHT][MAP_WIDTH],
                          uint32_t limit);

/* The fewest moves a monster must need to start under a fair start: one
 * more than the fastest monster makes in FAIR_START_TURNS player turns. */
uint32_t game_fair_start_moves(void);

/* Fills g->d.pc_sight by the sight of g's rules. */
void game_update_sight(game_t *g);

/* Fills d->pc_sight by the first rules' lines (sight_fill_lines). */
void update_sight(dungeon_t *d);

/* The turn queue. turn_cmp orders characters by next_turn, ties by seq_num. */
int32_t turn_cmp(const void *key, const void *with);
/* TURN_SCALE / speed: the time between two turns; speed must be positive. */
int32_t turn_step(int32_t speed);
/* Queues c at its next_turn. */
void turn_enter(heap_t *h, character_t *c);
/* The living character whose turn is next, left in the queue; the dead
 * ahead of it are dropped. Null when nobody is queued. */
character_t *turn_peek(heap_t *h);
/* Takes the living character whose turn is next off the queue; null when
 * nobody is queued. */
character_t *turn_take(heap_t *h);
/* Advances c, just taken off the queue, by its step and queues it again. */
void turn_again(heap_t *h, character_t *c);

QOVARN_END_C

#endif /* GAME_RULES_H */
