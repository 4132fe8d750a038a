#ifndef TMUX_SCREEN_H
#define TMUX_SCREEN_H

/*
 * Runs a program in a real terminal and reads the screen back.
 *
 * Each TmuxScreen starts a tmux server of its own on a socket inside a
 * fresh temporary directory, so tests may run side by side; the destructor
 * kills the server and removes the directory. The program runs with TERM
 * set for the pane, HOME set to its working directory and none of the
 * test's standard input. A shell around it keeps the terminal settings from
 * just before and just after it (stty -g), its process id, its standard
 * error and its exit status in that private directory, for the checks and
 * the failure messages; the shell outlives a Ctrl-C or Ctrl-\ typed at the
 * program. The pane stays readable after the program ends.
 */

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

/* The rows of the pane, each exactly as wide as the pane. */
using Screen = std::vector<std::string>;

/* One cell of the pane as shown: its character and the attributes that
 * tmux reports for it (capture-pane -e). */
struct StyledCell {
  char ch = ' ';
  bool bold = false;
  bool dim = false;
  bool reverse = false;
  bool underline = false;
  int foreground = -1; /* 0 to 255 as the terminal's colours count them, -1 the default */
  int background = -1;
  bool operator==(const StyledCell &) const = default;
};
using StyledScreen = std::vector<std::vector<StyledCell>>;

/* Where the program runs and how large its terminal is. */
struct PaneOptions {
  std::string dir; /* working directory and HOME; the screen's own directory when empty */
  int width = 80;
  int height = 24;
};

class TmuxScreen {
public:
  /* Starts argv[0] with the rest of argv as its arguments; throws
   * std::runtime_error when tmux cannot start it. style, when given, is the
   * pane's own colours as tmux's window-style has them ("bg=white"), which
   * the pane then answers a program that asks. */
  explicit TmuxScreen(const std::vector<std::string> &argv, const PaneOptions &pane = {},
                      const std::string &style = "");
  ~TmuxScreen();
  TmuxScreen(const TmuxScreen &) = delete;
  TmuxScreen &operator=(const TmuxScreen &) = delete;

  /* The program's working directory, for files it is told to write. */
  const std::string &dir() const { return dir_; }

  Screen capture() const;

  /* The pane with the attributes of every cell, read from the escape
   * sequences of capture-pane -e: bold, dim, reverse and the 256 colours;
   * anything else is ignored. raw, when given, receives the text as tmux
   * sent it. */
  StyledScreen capture_styled(std::string *raw = nullptr) const;

  /* Polls the screen until done holds or a generous deadline passes;
   * returns the last screen read either way. */
  Screen wait_for(const std::function<bool(const Screen &)> &done) const;
  Screen wait_for(const Screen &want) const;

  /* Sends keys by their tmux names ("q", "Up", "F5", "Enter"), all in one
   * go, so that they arrive as if typed without a pause. */
  void send_keys(const std::vector<std::string> &keys) const;

  /* Sends bytes as they are, in one go, as a terminal sends a key's
   * escape sequence: whatever the program's TERM says. */
  void send_bytes(const std::string &bytes) const;

  /* Types keys one by one, each interval after the one before as a held
   * key repeats (timed from the first, so lateness does not add up),
   * through one tmux client in control mode held open for them all, so no
   * program is started per key. Returns the longest time between two keys
   * handed to tmux: longer than interval when this process was kept
   * waiting. Throws std::runtime_error when no client can be started. */
  std::chrono::milliseconds type_steadily(const std::vector<std::string> &keys,
                                          std::chrono::milliseconds interval) const;

  bool cursor_visible() const;

  /* Whether the pane shows the alternate screen, as full-screen programs
   * use, rather than the shell's own. */
  bool alternate_screen() const;

  /* Resizes the pane, as a user resizing the terminal window would. */
  void resize(int width, int height);

  /* Sends sig to the program (not to the shell around it). */
  void send_signal(int sig) const;

  bool has_ended() const;

  /* Waits for the program to end: its exit status, or nothing when it is
   * still running at the deadline. */
  std::optional<int> wait_for_exit() const;

  /* What the program wrote on standard error. */
  std::string error_output() const;

  /* True when the program has given the terminal back with the settings it
   * found, as stty saw them. */
  bool settings_kept() const;

private:
  std::string tmux(const std::vector<std::string> &args) const;
  void shut_down() const; /* kills the server; the directory goes with own_ */

  TempDir own_; /* the socket, the configuration and the shell's files */
  std::string dir_;
  std::string socket_;
  std::vector<std::string> env_;
  int width_;
  int height_;
};

/* The screen as numbered rows, for failure messages. */
std::string show(const Screen &screen);

/* Success when got is want; else names the rows that differ and shows got. */
::testing::AssertionResult screen_is(const Screen &got, const Screen &want);

/* A row of 80 characters: text from column 0, blanks after it. */
std::string row_of(const std::string &text);

#endif /* TMUX_SCREEN_H */
