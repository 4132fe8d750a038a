#ifndef SESSION_RECORD_H
#define SESSION_RECORD_H

/*
 * What a session holds while a game lives on the terminal, shared by the
 * modules a session is made of: starting and recording (session_start),
 * resuming and checking (session_resume), the play loop (session_loop),
 * saving and ending (session_end), and the session itself (session).
 */

#include <climits>

#include "play.h"
#include "play_lock.h"
#include "recording.h"
#include "saved_game.h"
#include "scores.h"
#include "session.h"

/* After a signal's save, the most seconds the program takes to end. */
static constexpr unsigned END_WITHIN_S = 1;

/* How the game began. */
typedef enum game_began {
  BEGAN_NEW,     /* a new game, on a new level or the saved one */
  BEGAN_RESUMED, /* the saved game, played through to where it was saved */
  BEGAN_REPLAY,  /* a recording played back */
} game_began_t;

/* How the game ended. */
typedef enum game_ended {
  ENDED_NOT_PLAYED, /* refused, or given up before its end (out of memory) */
  ENDED_REPLAYED,   /* its recording played back to its end, or stopped */
  ENDED_SAVED,      /* saved with S: the program ends with it still on */
  ENDED_STOPPED,    /* a signal or input gone stopped it, once it was saved if it could be */
  ENDED_OVER,       /* won, lost or quit: its saved game removed, its score kept if it could be */
} game_ended_t;

/* What a game starts from. */
typedef struct game_setup {
  uint32_t rules; /* the version of the rules it is played under */
  uint32_t seed;
  uint32_t monsters; /* wanted on each level */
  bool load;         /* on the level of the save file */
  bool reveal;       /* draw the whole level, not only what the player has seen */
} game_setup_t;

/* What a session holds, released in one place however it ended. */
typedef struct session {
  game_began_t began;
  game_ended_t ended;
  recording_t replay;         /* empty unless replaying */
  const char *replay_path;    /* its file, or null */
  play_t play;                /* the game, what the player sees of it and its messages */
  recording_writer_t writer;  /* open while recording */
  recording_writer_t *record; /* &writer while recording, else null */
  char shown_record_path[ESCAPED_PATH_SIZE]; /* the recording's path as errors show it */
  char scores[PATH_MAX];
  /* A game played, not replayed, can be saved: how it began and every key
   * the rules took go into save, to be written to save_path. */
  saved_game_t save;
  char save_path[PATH_MAX];
  saved_game_file_t own;   /* the file resumed: the one saved game it may replace or remove */
  play_lock_t lock;        /* held while the game resumed is played; fd -1 when not */
  bool save_written;       /* the last save worked: saved_in holds the game as it ends */
  char saved_in[PATH_MAX]; /* save_path, or a name beside it when another game has that */
  bool scored;             /* the game is over and table holds its score */
  score_table_t table;
  session_failures_t *failed; /* what went wrong, told once the terminal is back */
} session_t;

#endif /* SESSION_RECORD_H */
