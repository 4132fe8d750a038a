#ifndef TMUX_SCREEN_H
#define TMUX_SCREEN_H

/*
 * Runs a program in a real 80 by 24 terminal and reads the screen back.
 *
 * Each TmuxScreen starts a tmux server of its own on a socket inside a fresh
 * temporary directory, so tests may run side by side; the destructor kills
 * the server and removes the directory. The program runs in that directory,
 * with HOME set to it, TERM set for the pane and none of the test's
 * standard input; its standard error is kept in a file there for failure
 * messages. The pane stays readable after the program ends, so its exit
 * status can be read.
 */

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Screen = std::vector<std::string>; /* 24 rows of exactly 80 characters */

class TmuxScreen {
public:
  /* Starts argv[0] with the rest of argv as its arguments. */
  explicit TmuxScreen(const std::vector<std::string> &argv);
  ~TmuxScreen();
  TmuxScreen(const TmuxScreen &) = delete;
  TmuxScreen &operator=(const TmuxScreen &) = delete;

  /* The temporary directory, for files the program is told to write. */
  const std::string &dir() const { return dir_; }

  Screen capture() const;

  /* Polls the screen until done holds or a generous deadline passes;
   * returns the last screen read either way. */
  Screen wait_for(const std::function<bool(const Screen &)> &done) const;
  Screen wait_for(const Screen &want) const;

  /* Sends one key by its tmux name: "q", "Up", "F5". */
  void send_key(const std::string &key) const;

  bool cursor_visible() const;

  /* Waits for the program to end; true with its exit status, false when it
   * is still running at the deadline. */
  bool wait_for_exit(int *status) const;

  /* What the program wrote on standard error. */
  std::string error_output() const;

private:
  std::string tmux(const std::vector<std::string> &args) const;
  void shut_down() const; /* kills the server, removes the directory */

  std::string dir_;
  std::string socket_;
};

/* The screen as numbered rows, for failure messages. */
std::string show(const Screen &screen);

/* Success when got is want; else names the rows that differ and shows got. */
::testing::AssertionResult screen_is(const Screen &got, const Screen &want);

/* A row of 80 characters: text from column 0, blanks after it. */
std::string row_of(const std::string &text);

#endif /* TMUX_SCREEN_H */
