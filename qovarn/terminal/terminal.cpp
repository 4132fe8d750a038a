/*
 * The terminal checks and guards. The size comes from the terminal driver
 * (TIOCGWINSZ), which is where curses takes it from too; the type is looked
 * up in the terminal database the way curses will, and the description let
 * go again.
 *
 * The guard keeps, in static storage, the modes found before curses
 * started and the bytes that undo curses's screen, worked out in advance:
 * a handler may only write them and set the modes, since nothing else that
 * would build them (terminfo, stdio, curses) is safe inside a signal.
 */
#include "terminal.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "shown_text.h"

#include <curses.h>
#include <term.h>

/* The signals that end the game and must give the terminal back first. */
static constexpr std::array<int, 4> ENDING_SIGNALS = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

/* Room for the capabilities that undo the screen; real ones take a few
 * dozen bytes. */
static constexpr size_t RESTORE_SIZE = 512;

static struct termios saved_modes;
static char restore[RESTORE_SIZE];
static size_t restore_length;
static std::array<struct sigaction, ENDING_SIGNALS.size()> old_actions;
static bool guarded;

/* The first ending signal while they are deferred; 0 before any. */
static volatile sig_atomic_t stopping;

static struct sigaction curses_resize;
static volatile sig_atomic_t resizes;

bool terminal_is_usable(int min_width, int min_height, char *error, size_t size)
{
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    snprintf(error, size, "qovarn needs a terminal for its input and output");
    return false;
  }
  const char *type = getenv("TERM");
  if (!type || !*type) {
    snprintf(error, size, "TERM is not set, so the terminal type is unknown");
    return false;
  }
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    snprintf(error, size, "the terminal type \"%s\" is unknown", shown_text(type));
    return false;
  }
  /* curses refuses, with a message of its own, a terminal that cannot
   * place the cursor (such as "dumb"); say so here instead. */
  const char *cup = tigetstr("cup");
  const bool addressable = cup && cup != reinterpret_cast<char *>(-1);
  del_curterm(cur_term);
  if (!addressable) {
    snprintf(error, size, "the terminal type \"%s\" cannot move the cursor", shown_text(type));
    return false;
  }
  int width = 0;
  int height = 0;
  if (!terminal_size(&width, &height)) {
    snprintf(error, size, "cannot tell the size of the terminal");
    return false;
  }
  if (width < min_width || height < min_height) {
    snprintf(error, size, "the terminal is %d x %d; qovarn needs at least %d x %d", width, height,
             min_width, min_height);
    return false;
  }
  return true;
}

bool terminal_size(int *width, int *height)
{
  struct winsize ws = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
    return false;
  *width = ws.ws_col;
  *height = ws.ws_row;
  return true;
}

/* tputs's output: one byte more of the restoring bytes, while they fit. */
static int add_restore_byte(int c)
{
  if (restore_length + 1 < RESTORE_SIZE)
    restore[restore_length++] = static_cast<char>(c);
  return c;
}

/* Appends a capability, its padding expanded, when the terminal has it. */
static void add_restore(const char *capability)
{
  if (capability && capability != reinterpret_cast<char *>(-1))
    tputs(capability, 1, add_restore_byte);
}

/* Works out, from the terminal's description, what endwin would send. */
static bool build_restore(int bottom_row)
{
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK)
    return false;
  restore_length = 0;
  add_restore(tigetstr("sgr0"));
  add_restore(tigetstr("op"));
  const char *cup = tigetstr("cup");
  if (cup && cup != reinterpret_cast<char *>(-1))
    add_restore(tiparm(cup, bottom_row, 0));
  add_restore(tigetstr("cnorm"));
  add_restore(tigetstr("rmkx"));
  add_restore(tigetstr("rmcup"));
  add_restore_byte('\r');
  del_curterm(cur_term);
  return true;
}

/* The handler of the ending signals: terminal back, then the signal's own
 * end. Every call here is safe in a signal handler. */
static void give_back_and_end(int sig)
{
  for (size_t done = 0; done < restore_length;) {
    const ssize_t n = write(STDOUT_FILENO, restore + done, restore_length - done);
    if (n <= 0 && errno != EINTR)
      break;
    done += n > 0 ? static_cast<size_t>(n) : 0;
  }
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &saved_modes);
  struct sigaction plain = {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(sig, &plain, nullptr);
  raise(sig); /* held until the unblocking below, which delivers it */
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + sig); /* not reached: each of the four ends the program */
}

/* What the guard makes of an ending signal. */
static struct sigaction guard_action(void)
{
  struct sigaction guard = {};
  guard.sa_handler = give_back_and_end;
  /* One handler at a time, and no suspend in the middle of one. */
  sigemptyset(&guard.sa_mask);
  for (int sig : ENDING_SIGNALS)
    sigaddset(&guard.sa_mask, sig);
  sigaddset(&guard.sa_mask, SIGTSTP);
  return guard;
}

bool terminal_guard(int bottom_row)
{
  if (tcgetattr(STDOUT_FILENO, &saved_modes) != 0 || !build_restore(bottom_row))
    return false;
  const struct sigaction guard = guard_action();
  for (size_t i = 0; i < ENDING_SIGNALS.size(); i++) {
    sigaction(ENDING_SIGNALS[i], nullptr, &old_actions[i]);
    if (old_actions[i].sa_handler != SIG_IGN)
      sigaction(ENDING_SIGNALS[i], &guard, nullptr);
  }
  guarded = true;
  return true;
}

void terminal_unguard(void)
{
  if (!guarded)
    return;
  for (size_t i = 0; i < ENDING_SIGNALS.size(); i++)
    sigaction(ENDING_SIGNALS[i], &old_actions[i], nullptr);
  guarded = false;
}

/* The deferring handler: the first signal is kept, later ones add
 * nothing. The four are blocked while it runs, so it runs alone. */
static void mark_signal(int sig)
{
  if (stopping == 0)
    stopping = sig;
}

/* Sets action for each of the four signals that was not ignored when the
 * program started, with the four blocked meanwhile, so that none comes
 * between two of the changes. */
static void set_ending_actions(const struct sigaction &action)
{
  sigset_t four;
  sigset_t before;
  sigemptyset(&four);
  for (int sig : ENDING_SIGNALS)
    sigaddset(&four, sig);
  sigprocmask(SIG_BLOCK, &four, &before);
  for (size_t i = 0; i < ENDING_SIGNALS.size(); i++) {
    if (old_actions[i].sa_handler != SIG_IGN)
      sigaction(ENDING_SIGNALS[i], &action, nullptr);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void terminal_defer_signals(void)
{
  if (!guarded)
    return;
  struct sigaction mark = {};
  mark.sa_handler = mark_signal;
  /* A call the signal interrupts goes on (a lock being waited for, a
   * write), since the game is to be saved; a wait with a timeout, as the
   * game's for a key, ends all the same, since those are never restarted. */
  mark.sa_flags = SA_RESTART;
  sigemptyset(&mark.sa_mask);
  for (int sig : ENDING_SIGNALS)
    sigaddset(&mark.sa_mask, sig);
  set_ending_actions(mark);
}

void terminal_end_on_signals(void)
{
  if (guarded)
    set_ending_actions(guard_action());
}

int terminal_stopping_signal(void)
{
  return static_cast<int>(stopping);
}

static void count_resize(int sig, siginfo_t *info, void *context)
{
  resizes = resizes + 1;
  if (curses_resize.sa_flags & SA_SIGINFO)
    curses_resize.sa_sigaction(sig, info, context);
  else if (curses_resize.sa_handler != SIG_DFL && curses_resize.sa_handler != SIG_IGN)
    curses_resize.sa_handler(sig);
}

void terminal_count_resizes(void)
{
  struct sigaction counter = {};
  sigaction(SIGWINCH, nullptr, &curses_resize);
  counter.sa_sigaction = count_resize;
  /* As the handler it wraps asked: whether a read is restarted decides
   * whether curses hears of the resize while it waits for a key. */
  counter.sa_flags = (curses_resize.sa_flags & ~SA_RESETHAND) | SA_SIGINFO;
  counter.sa_mask = curses_resize.sa_mask;
  sigaction(SIGWINCH, &counter, nullptr);
}

unsigned terminal_resizes(void)
{
  return static_cast<unsigned>(resizes);
}
