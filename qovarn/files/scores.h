#ifndef SCORES_H
#define SCORES_H

/*
 * The scores file $HOME/.qovarn/scores: one line for every game that
 * ended, appended under a lock so that games ending at once all keep
 * theirs. A line reads
 *
 *   2025-03-04T21:07:42+0100 seed 2027 won kills 8 turns 312 depth 1 monsters 10 placed 10 reveal
 * no
 *
 * the local date and time the game ended, its seed, how it ended (won,
 * lost or quit), the monsters the player killed, the player's turns, the
 * depth it ended at, the monsters asked for on each level, those placed
 * on the level it ended on, and whether the whole level was drawn.
 * Lines written before the last three were kept end at the depth and
 * still read. A line that is not exactly one of these, or that lacks its
 * newline, is damaged: readers skip it and count it, never losing the
 * lines around it.
 *
 * The table ranks by score_points, among the games that score_counts
 * first and then among the rest; ties go to fewer turns, then to the
 * order the games ended in.
 */

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "game_rules.h"
#include "util.h"

/* Under HOME. */
#define SCORES_FILENAME "/.qovarn/scores"

/* The games the table shows. */
#define SCORES_SHOWN 10

/* "2025-03-04T21:07:42+0100" and its terminating zero. */
#define SCORE_DATE_SIZE 25

/* Room for a line as score_format writes it, with every number at its
 * largest; anything longer is damaged. */
#define SCORE_LINE_SIZE 160

typedef enum score_outcome { SCORE_WON, SCORE_LOST, SCORE_QUIT } score_outcome_t;

typedef struct score {
  char date[SCORE_DATE_SIZE]; /* local time with its offset from UTC */
  uint32_t seed;
  score_outcome_t outcome;
  uint32_t kills;
  uint32_t turns;
  uint32_t depth;    /* 1 is the first level */
  bool known;        /* monsters, placed and reveal were on the line; not on older ones */
  uint32_t monsters; /* asked for on each level */
  uint32_t placed;   /* on the level the game ended on */
  bool reveal;       /* the whole level and every monster were drawn */
} score_t;

/* The best games of a scores file, and where one chosen game stands. */
typedef struct score_table {
  score_t top[SCORES_SHOWN]; /* best first */
  uint32_t shown;            /* filled entries of top */
  uint64_t games;            /* sound lines in the file */
  int32_t marked;            /* index in top of the chosen game; -1 when it is not there */
  bool has_own;              /* own and own_rank describe the chosen game */
  score_t own;
  uint64_t own_rank;      /* 1 for the best game */
  uint64_t damaged;       /* lines skipped */
  uint64_t first_damaged; /* line number of the first of them, from 1 */
} score_table_t;

QOVARN_BEGIN_C

/* The outcome of a game that is over in state: won, lost, or else quit. */
score_outcome_t score_outcome_of(game_state_t state);

/* The word for outcome o, as the scores file and the table write it:
 * "won", "lost" or "quit". */
const char *score_outcome_word(score_outcome_t o);

/* The line of s without its newline into line (at least SCORE_LINE_SIZE
 * bytes). */
void score_format(const score_t *s, char *line);

/* Reads one line (no newline) into s; false, with s untouched, when the
 * line is not exactly what score_format writes. */
bool score_parse(const char *line, score_t *s);

/* The monsters an older line's game is taken to have had on each level,
 * the number a game has unless told otherwise. */
#define SCORE_OLD_MONSTERS 10

/* A level of this many monsters is full: more make a kill worth no more,
 * since they fall to each other before the player meets them. */
#define SCORE_FULL_LEVEL 20
/* Points for each level below the first. */
#define SCORE_DEPTH_POINTS 50
/* Points for a win, for each level of its depth: more than any game lost
 * at that depth or above can score. */
#define SCORE_WIN_POINTS 300

/* The monsters a level of s held: the fewer of those asked for and those
 * placed; for an older line SCORE_OLD_MONSTERS, or none for a game won
 * without a kill (its level had no monster). */
uint32_t score_level_monsters(const score_t *s);

/* Whether s is a game that ranks with the others: played without reveal,
 * at least one turn, on levels that held monsters. The rest rank after
 * every one of those. */
bool score_counts(const score_t *s);

/* What a kill of s is worth: the square root of 10 x m, rounded down,
 * where m is score_level_monsters up to SCORE_FULL_LEVEL: 10 on a level
 * of 10 monsters, 14 on a full one, 3 on a level of 1, 0 on one of none. */
uint64_t score_kill_worth(const score_t *s);

/* The score of s: score_kill_worth x its kills, counting no more than m
 * for each level of its depth (m as above: a level cannot give more), +
 * SCORE_DEPTH_POINTS for each level below the first, + SCORE_WIN_POINTS
 * for each level of its depth when won. So a game won outscores every
 * game lost or quit at its depth or above, whatever their monsters, and
 * no number of monsters pays more than a full level. */
uint64_t score_points(const score_t *s);

/* True when a ranks before b in the table; false for equals. */
bool score_beats(const score_t *a, const score_t *b);

/* s's date set to when, in local time. */
void score_set_date(score_t *s, time_t when);

/* HOME followed by SCORES_FILENAME into path; false when HOME is unset or
 * the path does not fit, with one line in error (no "Error: ", no
 * newline). */
bool scores_path(char *path, size_t size, char *error, size_t error_size);

/* Whether a game that ends could add its line to the scores file at path:
 * the file is a regular one this user may read and write, or is missing
 * from a folder this user may write (or that is missing too). False, with
 * one line in error, when not; nothing is changed either way. */
bool scores_check(const char *path, char *error, size_t size);

/*
 * Appends s to the scores file at path, creating the file (and the
 * directory it is in) when missing, and reads the table back, with s
 * marked, while still holding the lock. A file whose last line lacks its
 * newline gets one first, so the new line stays whole. A failed write
 * takes the file back to its old length. False, with one line in error,
 * when the file cannot be opened, locked, written or read, or is no
 * regular file (a FIFO, a device: never waited on); the file is then as it
 * was.
 */
bool scores_add(const char *path, const score_t *s, score_table_t *t, char *error, size_t size);

/* Reads the table of the scores file at path under a shared lock; a
 * missing file is an empty table. False, with one line in error, when the
 * file cannot be opened, locked or read, or is no regular file. */
bool scores_read(const char *path, score_table_t *t, char *error, size_t size);

/* Prints the table to out: a heading and the top games, the chosen one
 * marked with '>', and the chosen game's own rank below them when it did
 * not make the table. */
void scores_print(FILE *out, const score_table_t *t);

/* One "Warning: " line for the damaged lines of t, on err; nothing when
 * there are none. */
void scores_warn(FILE *err, const char *path, const score_table_t *t);

QOVARN_END_C

#endif /* SCORES_H */
