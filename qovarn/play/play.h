#ifndef PLAY_H
#define PLAY_H

/*
 * A game as any front end plays it, with no terminal and no curses: the
 * game itself (its rules' record), what the player remembers of the level
 * and the messages so far, and everything a key does outside the rules:
 * the help screen, the message history and its paging, look, the question
 * before quitting, the board of a game lost and its wait, the end screens,
 * and a replay's steps, pause and pace.
 *
 * A front end hands in keys (the codes a recording holds: curses' numbers,
 * see key_codes.h) and the time, and takes screens back: play_screen, the
 * cells as they stand, and, for a front end that draws through the game's
 * screen modules, the drawing steps that led there (play_take_draws).
 *
 *   play_start (or a saved game's play_restore), play_set_looks,
 *   play_keep_keys or play_replay, play_show; then until play_key or
 *   play_time answers PLAY_DONE: wait for a key at most play_wait_ms,
 *   hand it to play_key, or hand play_time the time when none came;
 *   play_free.
 */

#include <cstddef>
#include <cstdint>

#include "game_rules.h"
#include "game_snapshot.h"
#include "map_memory.h"
#include "message_log.h"
#include "palette.h"
#include "play_screen.h"
#include "recording.h"
#include "replay_pace.h"
#include "saved_game.h"

/* At the end of a game, keys are dropped until none has come for this
 * long, so that keys typed ahead or a held key cannot dismiss the end
 * unseen: a held key repeats far faster. */
#define END_QUIET_MS 300

/* Room for the status line's mark and its zero. */
#define PLAY_MARK_SIZE 16

/* Room for what play says went wrong, a path in it. */
#define PLAY_FAILURE_SIZE 4352

/* Where the play of a game stands: what the screen shows, and what the
 * next key does. */
typedef enum play_mode {
  PLAY_GAME,        /* the game: the next key is a command, or a screen key */
  PLAY_HELP,        /* the help screen: any key goes back */
  PLAY_HISTORY,     /* the message history: paging keys page, others go back */
  PLAY_LOOK,        /* the monsters in sight: any key goes back */
  PLAY_ASK_QUIT,    /* "Really quit?": y quits, others go back */
  PLAY_REPLAYING,   /* a replay: time plays its keys, keys steer its pace */
  PLAY_CUT,         /* a replay cut short, stopped where it ends: any key ends */
  PLAY_DEATH_QUIET, /* the board of a game lost, until the keys are quiet */
  PLAY_DEATH,       /* the board of a game lost with its prompt: any key goes on */
  PLAY_END_QUIET,   /* a game won, until the keys are quiet */
  PLAY_WON,         /* the board of a game won with its prompt: any key goes on */
  PLAY_SUMMARY,     /* how a game won or lost ended, and its score: any key goes on */
  PLAY_END,         /* the win or lose screen: any key ends */
  PLAY_FINISHED,    /* nothing more to show */
} play_mode_t;

/* What a front end is to do after a key or the time. */
typedef enum play_step {
  PLAY_ON,         /* go on: the next key, or the time */
  PLAY_DROP_TYPED, /* go on, dropping the keys typed ahead (a monster came into view,
                      or a replay stopped where it was cut short) */
  PLAY_SAVE,       /* the save key: save the game, and end or play_note why not */
  PLAY_OVER,       /* the game played has just ended, won, lost or quit: keep its score */
  PLAY_DONE,       /* the end: nothing more to show */
  PLAY_NO_MEMORY,  /* memory ran out: the game cannot be shown */
} play_step_t;

/* What the screen looks like and how the level is drawn on it. */
typedef struct play_view {
  map_memory_t memory; /* what the player has seen of this level */
  bool reveal;         /* draw the true level, every monster on it */
  bool looks;          /* the palette's looks go on the cells */
  palette_t palette;   /* how the cells look, once looks is set */
  play_pair_colours_t pairs[PLAY_PAIRS];
  uint32_t level;   /* the game's levels when last drawn; a new level is forgotten */
  bool repaint;     /* the next screen of the game is drawn whole */
  bool unknown_key; /* the last key meant nothing: an empty message line says where help is */
  char message[MESSAGE_SIZE]; /* what the last command brought about, in words (words_turn) */
  char note[MESSAGE_SIZE];    /* said before the last command's message; empty for none */
  char mark[PLAY_MARK_SIZE];  /* on the status line before the seed ("Replay x1"); empty for none */
  /* The true level as last drawn: a cell whose character or whose rock
   * changed since, or that entered or left the player's sight, is drawn
   * again; so is one marked, or no longer marked, as one a monster shown
   * could step onto before the player's next move (game_shown_reach). */
  uint8_t sight[MAP_HEIGHT][MAP_WIDTH];
  const character_t *who[MAP_HEIGHT][MAP_WIDTH];
  uint8_t open[MAP_HEIGHT][MAP_WIDTH];
  uint8_t reach[MAP_HEIGHT][MAP_WIDTH];
} play_view_t;

/* The score of the game over, as the front end that kept it says. */
typedef struct play_score {
  bool given;      /* a score is told: the game was played, not replayed */
  bool kept;       /* it is in the table, ranked */
  uint64_t points; /* as the table ranks it */
  uint64_t rank;   /* 1 for the best game of the table */
  uint64_t games;  /* games in the table */
} play_score_t;

typedef struct play {
  game_t game;
  play_view_t view;
  message_log_t log; /* the messages so far */
  play_mode_t mode;
  uint32_t history_first; /* the history's first entry shown */
  /* A replay: its keys, how many were played, its pace and when the next
   * one is due. */
  const recording_t *replay;
  const char *replay_path;
  uint32_t used;
  replay_pace_t pace;
  int64_t due_ms;
  int64_t quiet_until_ms; /* the end's keys are dropped until then */
  play_score_t score;     /* told on the summary before the end screen */
  /* A game played keeps each key the rules take: in the recording, when
   * there is one, and for a save. */
  recording_writer_t *record;
  const char *shown_record_path;
  saved_game_t *save;
  bool keys_lost; /* a key could not be kept for a save */
  /* The game's state laid out before the key under way, and the keys
   * kept then: what a save holds when a stop cuts that key's command
   * short (the game's cut). */
  char *before;
  size_t before_size;
  uint32_t keys_before;
  bool taking;                     /* a key's command is under way */
  char failure[PLAY_FAILURE_SIZE]; /* why a replay stopped early; empty when it did not */
  play_screen_t screen;            /* what the screen shows now */
  bool keep_draws;                 /* draws collects the steps, for play_take_draws */
  draw_list_t draws;
} play_t;

QOVARN_BEGIN_C

/* Starts the game (as game_start_as) with nothing seen yet, plain looks
 * and the first message in the log; false, with nothing held, when memory
 * ran out. */
bool play_start(play_t *p, uint32_t rules, uint32_t seed, uint32_t monsters, bool load,
                dungeon_t *level, bool reveal);

/* Goes on with the game a saved game's state holds (see
 * game_snapshot_take), its message line as it was, leaving st empty;
 * false when memory ran out, with the game then to be released by
 * play_free. */
bool play_restore(play_t *p, game_snapshot_t *st, bool reveal);

/* Ends p: releases the game and the memory. */
void play_free(play_t *p);

/* Colours for a background bg in colours colours (0: none, attributes
 * alone), has_dim when dim shows; the pairs' background is background, a
 * colour number or CELL_DEFAULT_COLOUR. */
void play_set_looks(play_t *p, background_t bg, int colours, bool has_dim, int16_t background);

/* Steps go to p->draws from now on, for a front end to take and draw. */
void play_keep_draws(play_t *p);

/* The steps drawn since the last call, and empties the list for the next
 * ones. */
const draw_list_t *play_take_draws(play_t *p);

/* Each key the rules take goes into record (when not null; its failure
 * is told on the message line, naming shown_record_path) and into save
 * (when not null), the game's state before it kept in p->before. A key
 * past what a save holds says so on the message line. */
void play_keep_keys(play_t *p, recording_writer_t *record, const char *shown_record_path,
                    saved_game_t *save);

/* Plays r back, from path: each key is due a pause (REPLAY_STEP_MS at
 * the normal pace) after the screen before it was shown. */
void play_replay(play_t *p, const recording_t *r, const char *path);

/* Shows the game's first screen. A replay of no keys stops there at
 * once, as after its last key: PLAY_DROP_TYPED when it was cut short,
 * PLAY_DONE when its keys do not fit (p->failure says why). */
play_step_t play_show(play_t *p);

/* How long a front end may wait for a key before handing in the time:
 * -1 for as long as it takes. Asked once the screen is shown: a replay's
 * pause and the quiet spell at a game's end run from the first asking
 * after their screen. */
int play_wait_ms(play_t *p, int64_t now_ms);

/* A key typed at now_ms. */
play_step_t play_key(play_t *p, int key, int64_t now_ms);

/* What a front end hands play_key when a wait for a key ended with none
 * because input is gone: it works as any key, and stops a paused replay. */
#define PLAY_NO_KEY (-1)

/* No key came within play_wait_ms: the wait is over at now_ms. */
play_step_t play_time(play_t *p, int64_t now_ms);

/* Gives key to the rules as a command, with no screen key taken first,
 * keeping what the player is told (and the key, as play_keep_keys says):
 * a key of a recording, or of a saved game played through. */
void play_take(play_t *p, int key);

/* The state of the game, its memory and its messages, laid out afresh
 * as a saved game holds it into *text (malloc'd, *size bytes); false when
 * memory ran out. */
bool play_lay_out_state(const play_t *p, char **text, size_t *size);

/* Takes in what the player sees now without drawing, as a screen of the
 * game would: a game played through without a screen remembers what it
 * would have shown. False when memory ran out. */
bool play_follow(play_t *p);

/* The message line says text before the message of the last command,
 * from the next screen until the next command. */
void play_note(play_t *p, const char *text);

/* Replaces the message line with text until the next screen of the
 * game, as a question or a refusal is put. */
void play_say(play_t *p, const char *text);

/* Shows where a replay of an interrupted recording stops, its keys-th key
 * played with the game still on. False when memory ran out. */
bool play_show_cut(play_t *p, uint32_t keys);

/* The score of the game that has just ended, for the summary shown
 * before the end screen: its points, and its rank among the table's games
 * when kept is true. Without it the summary says a replay keeps none. */
void play_set_score(play_t *p, uint64_t points, bool kept, uint64_t rank, uint64_t games);

/* Shows the end screen of a game won or lost; nothing for a game quit or
 * still playing. */
void play_show_end(play_t *p);

QOVARN_END_C

#endif /* PLAY_H */
