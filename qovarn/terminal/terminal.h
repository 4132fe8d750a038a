#ifndef TERMINAL_H
#define TERMINAL_H

/*
 * The terminal around the game: whether it can run the game at all, asked
 * before curses starts so that a refusal leaves the terminal exactly as it
 * was; its size while the game runs; and giving it back whole when a
 * signal ends the game.
 */

#include <csetjmp>
#include <csignal>
#include <cstddef>

#include "util.h"

QOVARN_BEGIN_C

/* True when standard input and output are a terminal that curses knows
 * (TERM) and can move the cursor on, of at least min_width x min_height
 * cells. Otherwise false, with one line
 * (no "Error: ", no newline) in error. */
bool terminal_is_usable(int min_width, int min_height, char *error, size_t size);

/* The size of the terminal on standard output now, in cells; false, with
 * both left alone, when it cannot be told. */
bool terminal_size(int *width, int *height);

/*
 * Remembers the terminal's modes (as stty shows them) and what undoes
 * curses's screen (attributes and colours reset, the cursor to the start
 * of row bottom_row and shown, the keypad's own mode off, the alternate
 * screen left). From then on SIGHUP, SIGINT, SIGQUIT and SIGTERM put both
 * back and then end the program as the signal would have, so its parent
 * sees it killed by that signal. Only calls safe in a signal handler are
 * made then: nothing buffered is written, so what must survive (a
 * recording) must have been written out already. A signal that was
 * ignored when the program started stays ignored.
 *
 * Call it once terminal_is_usable has passed and before curses starts;
 * then curses leaves those four signals alone. False, with nothing
 * changed, when the terminal's modes or type cannot be read.
 */
bool terminal_guard(int bottom_row);

/* Gives the four signals back their old handling; call once curses has
 * given the terminal back itself. */
void terminal_unguard(void);

/*
 * While a game that can be saved is on: SIGHUP, SIGINT, SIGQUIT and SIGTERM
 * only mark that they came (see terminal_stopping_signal), so that the
 * game is saved and the terminal given back before the program ends as the
 * signal would have. They cut short a wait with a timeout (poll, or a
 * curses wait for a key with one), and nothing else: other calls they
 * interrupt go on. Later signals of the four add nothing: the first is the
 * one the program ends by, and nothing a second one does can cut the save
 * short. Call it after terminal_guard; a signal ignored when the program
 * started stays ignored. The first also sets *also, when it is not null,
 * so that a long computation that watches it can stop.
 */
void terminal_defer_signals(volatile sig_atomic_t *also);

/*
 * While a game that can be saved is on, a signal must reach its save: one
 * held up past a second, as in a write to a terminal that takes no more
 * output (nobody reads it), jumps to *stuck (siglongjmp, value 1) out of
 * whatever it was doing, curses's write included; curses is then not to
 * be used again. Call terminal_saving once the save is reached. Null
 * stops the watch.
 */
void terminal_unstick_to(sigjmp_buf *stuck);

/* A signal's save is reached: the watch of terminal_unstick_to stops. */
void terminal_saving(void);

/* The terminal's modes put back at once, without a write or a wait for
 * its output: after a jump out of a write it took nothing of. */
void terminal_give_back_now(void);

/* After a signal's save: the program is to end as that signal would have
 * within seconds, even should giving the terminal back never end (a
 * terminal that takes no more output). Past then, the terminal's modes
 * are put back without waiting for its output, and the signal ends it. */
void terminal_end_within(unsigned seconds);

/* The four signals end the program again at once, as terminal_guard has
 * it. A signal marked meanwhile stays marked, and one that comes while
 * this changes over is either marked or ends the program. */
void terminal_end_on_signals(void);

/* The first of the four signals to come while they were deferred; 0 when
 * none came. */
int terminal_stopping_signal(void);

/*
 * Asks the terminal for its background colour: call it after terminal_guard
 * and before curses starts. The question goes out with a request for the
 * terminal's attributes, which terminals answer whether or not they know
 * the first, so that the wait ends as soon as the second answer is in,
 * or after timeout_ms when none comes. The first answer, when there is
 * one, goes into answer (at most size bytes, as the terminal sent it) and
 * its length is returned; 0 when the terminal gave none. The terminal's
 * modes are as they were afterwards. Keys typed meanwhile are kept for
 * terminal_typed_ahead, but for those that send an escape sequence (the
 * arrows, say), which are lost.
 */
size_t terminal_ask_background(char *answer, size_t size, int timeout_ms);

/* The keys typed while terminal_ask_background last waited, one byte
 * each, in the order typed, for the game to read; their count in *length. */
const char *terminal_typed_ahead(size_t *length);

/* Counts the terminal's resizes (SIGWINCH) from now on, passing each on
 * to the handler already there, which is curses's own once curses is up:
 * call it after curses has started. */
void terminal_count_resizes(void);

/* The resizes counted so far; wraps round, so compare for equality. */
unsigned terminal_resizes(void);

QOVARN_END_C

#endif /* TERMINAL_H */
