#ifndef WEB_GAME_H
#define WEB_GAME_H

/*
 * The game as a web page plays it: one game at a time, over the play
 * layer, with the page's script handing in keys (the codes a recording
 * holds) and the time, and reading back the screen's cells, the mode and,
 * once the game is over, what happened. Every key the rules take goes into
 * a recording of the game, which the page keeps in the browser's storage
 * and offers for download: the terminal's qovarn replays it to the same
 * end.
 */

#include <cstddef>
#include <cstdint>

#include "play.h"

QOVARN_BEGIN_C

/* Starts a new game under the rules of version rules, with nothing seen
 * yet. False when memory ran out or the rules are not known. */
bool web_game_new(uint32_t rules, uint32_t seed, uint32_t monsters);

/* Starts the game of the recording text (size bytes) and goes on with it:
 * with replay set, played back at the replay's pace from its first key;
 * else its first keys (all of them when keys is negative, never past the
 * game's end) taken at once and the game played on from there, under the
 * recording's own rules. False, with web_game_error saying why, when the
 * recording is damaged, names rules this page does not know, or was made
 * on the terminal's saved level, which a page does not have. */
bool web_game_open(const char *text, size_t size, int32_t keys, bool replay);

/* A key typed at now_ms, and no key until now_ms: what the page is to
 * do next (play_step_t). Times are milliseconds as doubles, which the
 * page's script hands over as they are. */
int web_game_key(int key, double now_ms);
int web_game_time(double now_ms);

/* How long the page may wait for a key before handing in the time; -1
 * for as long as it takes. */
int web_game_wait(double now_ms);

/* What the screen shows now: PLAY_ROWS x PLAY_COLUMNS cells. */
const screen_cell_t *web_game_screen(void);

/* Where the play stands (play_mode_t). */
int web_game_mode(void);

/* The keys of the recording played so far, in a replay. */
uint32_t web_game_replayed(void);

/* The recording of the game being played, as text: every key the rules
 * took so far, and "end" once the game is over. Valid until the next call
 * here. Empty while replaying. */
const char *web_game_recording(void);

/* The game in one line of JSON: its state, rules, seed, monsters, depth,
 * turns, kills, the killer in words (empty unless lost) and its score as
 * the terminal's table reckons it. */
const char *web_game_summary(void);

/* The numbers the page's script shares with the game, as JSON: the
 * latest rules, the monsters of a new game, the map's height, and the
 * play_step_t and play_mode_t values it looks for. */
const char *web_game_numbers(void);

/* Why the last web_game_open failed. */
const char *web_game_error(void);

/* Room for web_game_open's reason. */
#define WEB_GAME_ERROR_SIZE 512

QOVARN_END_C

#endif /* WEB_GAME_H */
