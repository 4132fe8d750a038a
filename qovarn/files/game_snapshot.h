#ifndef GAME_SNAPSHOT_H
#define GAME_SNAPSHOT_H

/*
 * A game's whole state between two keys, as its saved game holds it so
 * that it goes on at once: the rules' records, what the player remembers
 * of the level and the messages so far. Text, one item a line, in this
 * order:
 *
 *   rules 2                 the version of the rules the game is played under
 *   random 00000049...      the generator's 32 words, 8 digits each
 *   depth 3                 then turns, kills and levels: the game's counts
 *   hint no                 "yes" when the last key meant nothing
 *   message Rock blocks...  the message line, perhaps empty
 *   current-level 1756      the level as it is now (rock dug included), as
 *   0e0b0fff...             write_dungeon lays it out, in hexadecimal lines
 *   player 12 5 300         column, row, next turn
 *   monsters 2              then one line each, in turn order of ties:
 *   monster 3 4 340 9 7 1 12 5   column, row, next turn, kind, speed,
 *                           alive (1) or dead (0), and the cell where it
 *                           last knew the player to be
 *   memory                  then 21 rows of 80 cells: "--" for a cell never
 *                           seen, else its hardness as last seen
 *   messages 2              then one line each, oldest first:
 *   3 Rock blocks the way.  how often in a row, and the message
 *
 * Each number has one written form. The reader refuses anything else,
 * anything past a limit, and a state the rules could not have reached
 * between two keys (game_resume_fault); a state read and written again is
 * the same text.
 */

#include <cstddef>
#include <cstdio>

#include "game_rules.h"
#include "map_memory.h"
#include "message_log.h"

/* More than the largest state holds: the largest level in hexadecimal
 * lines (1.1 MB), every monster, the memory and the messages. */
#define GAME_SNAPSHOT_MAX_SIZE (4u << 20)

/* A state as read. The game holds only what game_resume_fault reads (no
 * turn queue, no links), the memory only its seen cells and their
 * hardness. game_snapshot_free releases it; game_snapshot_take hands it on. */
typedef struct game_snapshot {
  game_t game;
  map_memory_t memory;
  message_log_t log;
  char message[MESSAGE_SIZE]; /* the message line, as the last command left it */
  bool unknown_key;           /* the last key meant nothing: the message line says where help is */
} game_snapshot_t;

QOVARN_BEGIN_C

/* Lays out the state of g (between two commands), the memory m of its
 * level, the log, the message line and unknown_key on f. False when f
 * reports an error. */
bool game_snapshot_write(FILE *f, const game_t *g, const map_memory_t *m, const message_log_t *log,
                         const char *message, bool unknown_key);

/* Reads the size bytes at text as the state of a game of seed with
 * monsters monsters on each level, begun on first when that level came
 * from the save file (null when it was generated), into st. Null on
 * success; else what is wrong, with *line the line of text it is on (0
 * when it is the whole state's), and st empty. */
const char *game_snapshot_read(const char *text, size_t size, uint32_t seed, uint32_t monsters,
                               const dungeon_t *first, game_snapshot_t *st, uint32_t *line);

/* Goes on with the game st holds in g, m, log, message (MESSAGE_SIZE
 * bytes) and unknown_key (m unused, as after map_memory_free), leaving st
 * empty: g resumed (game_resume), m the player's memory of its level.
 * False when memory ran out for m's lists; g is then the caller's to end. */
bool game_snapshot_take(game_snapshot_t *st, game_t *g, map_memory_t *m, message_log_t *log,
                        char *message, bool *unknown_key);

/* Releases what st holds and empties it. */
void game_snapshot_free(game_snapshot_t *st);

QOVARN_END_C

#endif /* GAME_SNAPSHOT_H */
