#ifndef GAME_VIEW_H
#define GAME_VIEW_H

/*
 * What the player sees of a game on the curses screen: the message line,
 * the level as the player remembers it (or the true level, to reveal it),
 * the status line on the last row, colour where the terminal has it, and
 * the help and message history screens, and the end screens. The level is
 * drawn by the screen module's draw_dungeon and draw_position; colour goes
 * on afterwards. It draws onto whichever curses screen is current: the
 * terminal's when playing, one without a terminal when a game becomes a web
 * page. Both take each key the same way, so a page shows what the terminal
 * showed.
 */

#include "draw_dungeon.h"
#include "game_rules.h"
#include "map_memory.h"
#include "message_log.h"
#include "palette.h"

/* The pause before each replayed key: a turn every 80 ms can be followed.
 * A web page plays its keys at this pace at 1x. */
#define REPLAY_STEP_MS 80

/* The status line's screen row, below the map and a blank row. */
#define STATUS_ROW (SCREEN_HEIGHT - 1)
#define PROMPT_ROW (SCREEN_HEIGHT - 2)

/* Room for the status line's mark and its zero. */
#define VIEW_MARK_SIZE 16

typedef struct game_view {
  map_memory_t memory; /* what the player has seen of this level */
  bool reveal;         /* draw the true level, every monster on it */
  bool looks;          /* lay the palette's looks on the cells after drawing */
  palette_t palette;   /* how the cells look, once looks is set */
  uint32_t level;      /* the game's levels when last drawn; a new level is forgotten */
  bool repaint;        /* the next view_show draws the whole screen */
  bool unknown_key;    /* the last key meant nothing: an empty message line says where help is */
  char note[MESSAGE_SIZE];   /* said before the last command's message; empty for none */
  char mark[VIEW_MARK_SIZE]; /* on the status line before the seed ("Replay x1"); empty for none */
  uint8_t sight[MAP_HEIGHT][MAP_WIDTH]; /* pc_sight as last drawn: cells leaving it change */
} game_view_t;

QOVARN_BEGIN_C

/* Sets v up with nothing seen yet and plain cells (see view_start_looks).
 * It asks nothing of curses, so it may come before init_screen. */
void view_init(game_view_t *v, bool reveal);

/* Looks from now on, after init_screen: colours for a background bg when
 * colour is allowed and the screen has them; else attributes alone, so
 * that cells out of sight and the player still stand apart. */
void view_start_looks(game_view_t *v, bool colour, background_t bg);

/* Takes in what the player sees of g now, as view_show does before it
 * draws, without drawing: a game played through without a screen (to
 * resume it) remembers what it would have shown. False when memory ran
 * out; the memory is then as it was. */
bool view_follow(game_view_t *v, const game_t *g);

/* Whether the environment allows colour: NO_COLOR is unset or empty. */
bool colour_allowed(void);

/* Puts what changed in g on the screen (all of it after a repaint or on a
 * new level), the message line (the note and g's message, or where help is
 * after an unknown key; a game lost shows its killer, as view_show_death
 * does without its prompt) and the status line, and refreshes. Clears g's
 * redraw and dirty marks. False when memory ran out for what the player
 * has seen; the screen is then left as it was. */
bool view_show(game_view_t *v, game_t *g);

/* The message line of a game lost, in place of the turn's: the killer in
 * words and its speed beside the player's ("A smart monster 1 kills you:
 * speed 15, faster than you."), the number left out when the line has no
 * room for it; with prompt, a line below the map asks for a key. Draws it
 * as view_show does; false as that. */
bool view_show_death(game_view_t *v, game_t *g, bool prompt);

/* Room for view_summary's line and its zero. */
#define SUMMARY_SIZE 160

/* One line (no newline) on how the game over ended, for after the screen:
 * the killer in words, or won, or quit, then the kills, the turns and the
 * depth. Into out, SUMMARY_SIZE bytes. */
void view_summary(const game_t *g, char *out, size_t size);

/* Carries out key as the game does: its command (see command_for_key), as
 * g's rules know it;
 * after a resize the whole screen is to be drawn again, and a key that
 * means nothing has the message line say where help is. The note goes. */
void view_command(game_view_t *v, game_t *g, int key);

/* The message line says text before the message of the last command, from
 * the next view_show until the next command; what does not fit is cut
 * off. The rules' own message is left as it is. */
void view_note(game_view_t *v, const char *text);

/* Shows that the replay of an interrupted recording has played its last
 * key, the keys-th, with the game still on; false as view_show. */
bool view_show_cut(game_view_t *v, game_t *g, uint32_t keys);

/* The end screen of a game won or lost (display_win or display_lose), which
 * waits for a key; nothing for a game quit or still playing. */
void view_show_end(const game_t *g);

/* Puts mark (cut to the room v->mark has) on the status line before the
 * seed from now on, redraws that line and refreshes. */
void view_mark(game_view_t *v, const game_t *g, const char *mark);

/* Replaces the message line with text, until the next view_show, and
 * refreshes. */
void view_ask(const char *text);

/* Writes text on the blank row between the map and the status line, which
 * the next whole drawing clears, and refreshes. */
void view_prompt(const char *text);

/* Draws the help screen and refreshes; the next view_show draws the game
 * again. */
void view_help(game_view_t *v);

/* Describes every monster the player sees, nearest first, on a screen of
 * its own: its traits, where it stands from the player and its speed
 * beside the player's; true then, and the next view_show draws the game
 * again. False when the player sees none: the next view_show says so on
 * the message line instead, before the last command's message (a note, as
 * view_note puts it). Takes no game time. */
bool view_look(game_view_t *v, const game_t *g);

/* The first entry of the history's last page: where it opens. */
uint32_t view_history_start(const message_log_t *log);

/* Draws the message history from entry first, newest last, and refreshes;
 * the next view_show draws the game again. */
void view_history(game_view_t *v, const message_log_t *log, uint32_t first);

/* A key typed on the history screen: true, with *first moved, when it pages
 * (k or Up older, j or Down newer, when there is more than a screen);
 * false when it leaves. */
bool view_history_page(const message_log_t *log, uint32_t *first, int key);

/* Releases what the memory holds. */
void view_free(game_view_t *v);

QOVARN_END_C

#endif /* GAME_VIEW_H */
