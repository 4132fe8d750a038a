#ifndef WORDS_H
#define WORDS_H

/*
 * The player's words: every sentence the game says about itself, on the
 * screen and after it. The rules report what happened (game_events_t and
 * the game's counts); here it becomes the greeting of a level and the
 * message of each turn (what was killed, what came into view, the
 * staircase underfoot), the death line, the look screen's lines, the
 * history's title, the help screen and the summary printed once the game
 * is over.
 */

#include <cstddef>
#include <cstdint>

#include "game_rules.h"
#include "message_log.h"

/* Room for words_summary's line and its zero. */
#define SUMMARY_SIZE 160

/* Rows of the help screen (words_help). */
#define HELP_LINES 22

/* The message line after a key that means nothing. */
#define WORDS_UNKNOWN_KEY "Unknown key: press ? for help."
/* The question before quitting, and the look screen's note when there is
 * nothing to see. */
#define WORDS_REALLY_QUIT "Really quit? y quits, any other key goes back."
#define WORDS_NO_MONSTER "You see no monster."
/* Once the game holds more keys than a saved game can, and, resumed with
 * as many as it can, before that. */
#define WORDS_KEYS_FULL "The game has more keys than a saved game holds: it can no longer be saved."
#define WORDS_KEYS_AT_LIMIT "This saved game is full: S saves it again only before the next key."
/* Below the board of a game won, and the summary, once a key will be
 * taken; below the board of a game lost, what its mark is as well. */
#define WORDS_PRESS_A_KEY "Press a key to go on."
#define WORDS_DEATH_PROMPT "Your killer is marked where you stood. Press a key to go on."

/* Room for monster_describe's words, the longest with its article
 * ("a smart telepathic tunnelling erratic monster f") and the zero. */
#define MONSTER_WORDS_SIZE 64

QOVARN_BEGIN_C

/* The message line of g's last command, from its events (or, when it
 * began a level, the level's greeting): the player's own fate first, then
 * the monster the player killed, then the monsters' kills, one told in
 * full, more summed up ("3 monsters fell"); while the player lives, how
 * many are left; a monster come into view ("A smart telepathic monster 3
 * comes into view.", or "2 monsters come into view."); last the staircase
 * underfoot. A sentence that would not fit whole is left out. Two monsters
 * of one symbol are told apart: "monster 2", then "another monster 2".
 * Into out, MESSAGE_SIZE bytes; empty when there is nothing to tell. */
void words_turn(const game_t *g, char *out);

/* Words for the traits of a monster of kind, as the player is told them:
 * "smart telepathic tunnelling erratic" for all four, in that order, ""
 * for none. */
const char *game_kind_words(uint32_t kind, char *out, size_t size);

/* Monster m in words: its traits (game_kind_words), then "monster" and its
 * symbol, as in "smart telepathic monster 3" or "monster 0"; with article,
 * "a" or "an" before them ("an erratic monster 8"). Lower case throughout:
 * a sentence that opens with it capitalises it. Into out (size bytes, at
 * most MONSTER_WORDS_SIZE needed); m must be a monster. */
void monster_describe(const character_t *m, bool article, char *out, size_t size);

/* How fast a monster of speed moves beside the player: "twice as fast as
 * you" (at twice PC_SPEED or more), "faster than you", "as fast as you",
 * "slower than you" or "half as fast as you" (at half PC_SPEED or less).
 * A static string. */
const char *monster_pace(int32_t speed);

/* The killer of g, lost, in words with a capital: "A smart monster 1". */
void words_killer(const game_t *g, char *out, size_t size);

/* The message line of a game lost, in place of the turn's: the killer in
 * words and its speed beside the player's ("A smart monster 1 kills you:
 * speed 15, faster than you."), the number left out when the line has no
 * room for it. Into out, MESSAGE_SIZE bytes. */
void words_death_line(const game_t *g, char *out);

/* One line (no newline) on how the game over ended, for after the screen:
 * the killer in words, or won, or quit, then the kills, the turns and the
 * depth. Into out, SUMMARY_SIZE bytes. */
void words_summary(const game_t *g, char *out, size_t size);

/* The score of a game over: its points, and its rank among the games of
 * the table when kept; given false, that a replay keeps none. */
void words_score(bool given, bool kept, uint64_t points, uint64_t rank, uint64_t games, char *out,
                 size_t size);

/* text into out, its lines broken between words so that none is longer
 * than width, where its words allow: a word longer than width stands on a
 * line of its own. Lines end with '\n', but for the last. */
void words_wrap(const char *text, int width, char *out, size_t size);

/* Monster m, in sight, as the look screen tells it: its traits, where it
 * stands from the player and its speed beside the player's. */
void words_look(const game_t *g, const character_t *m, char *out, size_t size);

/* The message line of look with no monster in sight, alone: "You see no
 * monster.", then what is heard and where the last few are (under rules
 * that hear and guide), each while it fits whole. Into out, MESSAGE_SIZE
 * bytes. */
void words_look_none(const game_t *g, char *out);

/* What the player hears, when a monster is heard: true, with the words in
 * out. */
bool words_heard(const game_t *g, char *out, size_t size);

/* Where the last few monsters are, when few are left under rules that
 * guide: true, with the words in out. */
bool words_few_left(const game_t *g, char *out, size_t size);

/* The look screen's title for count monsters seen, the nearest shown of
 * them on the screen. */
void words_look_title(uint32_t count, uint32_t shown, char *out, size_t size);

/* The history screen's title, showing shown entries of log from first. */
void words_history_title(const message_log_t *log, uint32_t first, uint32_t shown, char *out,
                         size_t size);

/* Where a replay of an interrupted recording stops, after keys keys. */
void words_cut(uint32_t keys, char *out, size_t size);

/* Why the recording stopped, naming it as shown. */
void words_recording_stopped(int error, const char *shown, char *out, size_t size);

/* The help screen's line i, 0 to HELP_LINES - 1. */
const char *words_help(int i);

QOVARN_END_C

#endif /* WORDS_H */
