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

#include <cstring>
#include <ctime>

#include <poll.h>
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
/* Set with it, for whoever watches: see terminal_defer_signals. */
static volatile sig_atomic_t *stopping_too;
/* Where a game held up on its way to a signal's save jumps to; null when
 * no game is watched. */
static sigjmp_buf *volatile stuck_to;

/* How long a signal may take to reach its save. */
static constexpr unsigned SAVE_WITHIN_S = 1;

/* Room for the answers to the background query and keys typed with them;
 * real answers take about 30 bytes each. */
static constexpr size_t QUERY_BUFFER_SIZE = 256;
static char typed_ahead[QUERY_BUFFER_SIZE];
static size_t typed_ahead_length;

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
  if (stopping != 0)
    return;
  stopping = sig;
  if (stopping_too)
    *stopping_too = 1;
  if (stuck_to)
    alarm(SAVE_WITHIN_S);
}

/* The save was not reached in time: out of what holds the game up. */
static void unstick(int)
{
  sigjmp_buf *to = stuck_to;
  stuck_to = nullptr;
  if (to)
    siglongjmp(*to, 1);
}

void terminal_unstick_to(sigjmp_buf *stuck)
{
  struct sigaction action = {};
  action.sa_handler = unstick;
  sigemptyset(&action.sa_mask);
  for (int sig : ENDING_SIGNALS)
    sigaddset(&action.sa_mask, sig);
  sigaction(SIGALRM, &action, nullptr);
  stuck_to = stuck;
}

void terminal_saving(void)
{
  stuck_to = nullptr;
  alarm(0);
}

void terminal_give_back_now(void)
{
  tcsetattr(STDOUT_FILENO, TCSANOW, &saved_modes);
  terminal_unguard();
}

/* The end of the program by the signal marked, with the terminal's modes
 * put back at once: its output is not waited for, which may never drain. */
static void end_now(int)
{
  tcsetattr(STDOUT_FILENO, TCSANOW, &saved_modes);
  const int sig = stopping != 0 ? static_cast<int>(stopping) : SIGTERM;
  struct sigaction plain = {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(sig, &plain, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  _exit(128 + sig); /* not reached */
}

void terminal_end_within(unsigned seconds)
{
  struct sigaction alarm_action = {};
  alarm_action.sa_handler = end_now;
  sigemptyset(&alarm_action.sa_mask);
  sigaction(SIGALRM, &alarm_action, nullptr);
  alarm(seconds);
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

void terminal_defer_signals(volatile sig_atomic_t *also)
{
  if (!guarded)
    return;
  stopping_too = also;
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

static long long monotonic_ms(void)
{
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

/* The escape that opens an answer. */
static constexpr char ESC = '\033';

/* Where the escape sequence at buffer[i] ends (one past it): an
 * operating system command (ESC ], up to BEL or ESC \\), a control sequence
 * (ESC [, up to its final byte), a key's ESC O and one byte, else the
 * escape alone. 0 when the sequence is not whole yet. */
static size_t sequence_end(const char *buffer, size_t length, size_t i)
{
  if (i + 1 >= length)
    return 0;
  const char kind = buffer[i + 1];
  if (kind == ']') {
    for (size_t j = i + 2; j < length; j++) {
      if (buffer[j] == '\a')
        return j + 1;
      if (buffer[j] == ESC && j + 1 < length && buffer[j + 1] == '\\')
        return j + 2;
    }
    return 0;
  }
  if (kind == '[') {
    for (size_t j = i + 2; j < length; j++) {
      if (buffer[j] >= 0x40 && buffer[j] <= 0x7e)
        return j + 1;
    }
    return 0;
  }
  if (kind == 'O')
    return i + 2 < length ? i + 3 : 0;
  return i + 1;
}

/* Sorts what came in so far: true once the answer to the attributes
 * request (ESC [ ? ... c) is in. The colour's answer (ESC ] 11 ;) goes to
 * answer; a plain byte is a key typed, kept in typed_ahead. A key that
 * sends an escape sequence (an arrow) is dropped: curses reads those only
 * from the terminal, not given back. What is not whole yet stays in
 * buffer, moved to its start, unless final. */
static bool sort_answers(char *buffer, size_t *length, char *answer, size_t size,
                         size_t *answer_length, bool final)
{
  static const char COLOUR_ANSWER[] = "\033]11;";
  static const char ATTRIBUTES_ANSWER[] = "\033[?";
  size_t i = 0;
  bool done = false;
  while (i < *length && !done) {
    if (buffer[i] != ESC) {
      if (typed_ahead_length < sizeof typed_ahead)
        typed_ahead[typed_ahead_length++] = buffer[i];
      i++;
      continue;
    }
    const size_t end = sequence_end(buffer, *length, i);
    if (end == 0) {
      if (final)
        i = *length;
      break;
    }
    const char *seq = buffer + i;
    const size_t n = end - i;
    if (n >= sizeof COLOUR_ANSWER - 1 &&
        memcmp(seq, COLOUR_ANSWER, sizeof COLOUR_ANSWER - 1) == 0 && n <= size) {
      memcpy(answer, seq, n);
      *answer_length = n;
    }
    done = n > sizeof ATTRIBUTES_ANSWER - 1 &&
           memcmp(seq, ATTRIBUTES_ANSWER, sizeof ATTRIBUTES_ANSWER - 1) == 0 && seq[n - 1] == 'c';
    i = end;
  }
  memmove(buffer, buffer + i, *length - i);
  *length -= i;
  return done;
}

size_t terminal_ask_background(char *answer, size_t size, int timeout_ms)
{
  typed_ahead_length = 0;
  struct termios before;
  if (tcgetattr(STDIN_FILENO, &before) != 0)
    return 0;
  struct termios raw = before;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0)
    return 0;
  static const char QUESTION[] = "\033]11;?\033\\\033[c";
  size_t answer_length = 0;
  if (write(STDOUT_FILENO, QUESTION, sizeof QUESTION - 1) ==
      static_cast<ssize_t>(sizeof QUESTION - 1)) {
    char buffer[QUERY_BUFFER_SIZE];
    size_t length = 0;
    const long long start = monotonic_ms();
    bool done = false;
    for (long long left = timeout_ms; !done && left > 0;
         left = timeout_ms - (monotonic_ms() - start)) {
      struct pollfd in = {.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
      const int ready = poll(&in, 1, static_cast<int>(left));
      if (ready <= 0)
        continue; /* the time is up, or a signal came: the loop tells */
      if (!(in.revents & POLLIN))
        break;
      const ssize_t n = read(STDIN_FILENO, buffer + length, sizeof buffer - length);
      if (n <= 0)
        break;
      length += static_cast<size_t>(n);
      done = sort_answers(buffer, &length, answer, size, &answer_length, length == sizeof buffer);
    }
    sort_answers(buffer, &length, answer, size, &answer_length, true);
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &before);
  return answer_length;
}

const char *terminal_typed_ahead(size_t *length)
{
  *length = typed_ahead_length;
  return typed_ahead;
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
