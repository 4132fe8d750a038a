/*
 * Runs a program in a detached tmux session on a private server and reads its screen back as rows
 * of text. The constructor makes a temporary directory for the socket, the configuration and the
 * program's standard error, which is also its working directory and HOME, and starts the server
 * from it. Later commands to the pane go through tmux(), which adds the socket and has run() wait
 * for the child process. The waiting methods repeat such a command through poll_until until a
 * condition holds or the deadline passes.
 */
#include "tmux_screen.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char **environ;

namespace {

constexpr int ROWS = 24;
constexpr int COLUMNS = 80;

/* Long enough for a sanitizer build on a busy machine; only a failing test
 * ever waits this long. */
constexpr auto DEADLINE = std::chrono::seconds(15);
constexpr auto POLL = std::chrono::milliseconds(20);

/* The terminal type of the pane; its description ships with ncurses. */
const char *const PANE_TERM = "screen";

// Wraps s in single quotes for the shell. A quote inside closes the string, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string &s)
{
  std::string out = "'";
  for (char c : s) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

/* The environment for tmux and the program under it: ours, less whatever
 * would steer tmux or curses away from the pane we make. */
std::vector<std::string> child_environment(const std::string &home)
{
  static const char *const dropped[] = {"TMUX", "TMUX_PANE", "TERM", "HOME", "LINES", "COLUMNS"};
  std::vector<std::string> env;
  for (char **e = environ; *e; e++) {
    bool keep = true;
    for (const char *name : dropped) {
      size_t n = strlen(name);
      // The '=' test makes the whole name match: TERM drops TERM=xterm but keeps TERMINFO=x, where
      // the character at index 4 is I.
      keep = keep && !(strncmp(*e, name, n) == 0 && (*e)[n] == '=');
    }
    if (keep) {
      env.emplace_back(*e);
    }
  }
  env.push_back(std::string("TERM=") + PANE_TERM);
  env.push_back("HOME=" + home);
  return env;
}

/* Runs argv with standard input from /dev/null; returns its standard output,
 * or throws when it cannot be run or fails. */
std::string run(const std::vector<std::string> &argv, const std::vector<std::string> &env)
{
  int out[2];
  if (pipe(out) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);

  std::vector<char *> args;
  for (const std::string &a : argv) {
    // The pointers borrow from argv and env, which must stay unchanged until the spawn returns.
    args.push_back(const_cast<char *>(a.c_str()));
  }
  args.push_back(nullptr);
  std::vector<char *> envp;
  for (const std::string &e : env) {
    envp.push_back(const_cast<char *>(e.c_str()));
  }
  envp.push_back(nullptr);

  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go before the read loop, or the pipe would keep a writer and
  // read would never report the end.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("cannot run " + argv[0]);
  }
  std::string text;
  char buf[4096];
  ssize_t n;
  // An interrupted read gives -1, appends nothing and goes round again. Reading to the end comes
  // before waitpid, since a child blocked on a full pipe would never exit.
  while ((n = read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
    text.append(buf, n > 0 ? static_cast<size_t>(n) : 0);
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string cmd;
    for (const std::string &a : argv) {
      cmd += " " + a;
    }
    throw std::runtime_error("failed:" + cmd);
  }
  return text;
}

// Tests the clock only after a failed step, so step runs at least once and last holds what its
// final call stored.
template <typename T> bool poll_until(const std::function<bool(T *)> &step, T *last)
{
  auto end = std::chrono::steady_clock::now() + DEADLINE;
  for (;;) {
    if (step(last)) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(POLL);
  }
}

} // namespace

std::string row_of(const std::string &text)
{
  // Counts bytes: "ab" gains 78 blanks, and text beyond 80 is cut.
  std::string row = text.substr(0, COLUMNS);
  row.resize(COLUMNS, ' ');
  return row;
}

std::string show(const Screen &screen)
{
  std::ostringstream out;
  for (size_t r = 0; r < screen.size(); r++) {
    out << (r < 10 ? " " : "") << r << " |" << screen[r] << "|\n";
  }
  return out.str();
}

::testing::AssertionResult screen_is(const Screen &got, const Screen &want)
{
  if (got == want) {
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  for (size_t r = 0; r < std::max(got.size(), want.size()); r++) {
    // The size tests come first so that neither screen is indexed past its end; a row that only
    // one side has counts as different.
    if (r >= got.size() || r >= want.size() || got[r] != want[r]) {
      failure << "row " << r << " should be |" << (r < want.size() ? want[r] : "") << "|\n";
    }
  }
  return failure << "screen read back:\n" << show(got);
}

TmuxScreen::TmuxScreen(const std::vector<std::string> &argv)
{
  std::string pattern = (std::filesystem::temp_directory_path() / "qovarn-screen-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so pattern then holds the real path.
  if (!mkdtemp(pattern.data())) {
    throw std::runtime_error("mkdtemp failed");
  }
  dir_ = pattern;
  socket_ = dir_ + "/tmux.sock";

  /* Read at server start, before the pane exists: no status line, so the
   * pane is the whole 80 by 24, and a finished pane stays to be read. */
  std::ofstream(dir_ + "/tmux.conf") << "set -g status off\n"
                                     << "set -g remain-on-exit on\n"
                                     << "set -g default-terminal " << PANE_TERM << "\n"
                                     << "set -g history-limit 0\n";

  // With exec the program replaces the shell that tmux starts, so the pane's exit status is the
  // program's own. Its standard error goes to a file, off the screen under test.
  std::string command = "exec";
  for (const std::string &a : argv) {
    command += " " + quoted(a);
  }
  command += " 2>" + quoted(dir_ + "/stderr");
  try {
    run({"tmux", "-S", socket_, "-f", dir_ + "/tmux.conf", "new-session", "-d", "-s", "probe", "-c", dir_, "-x",
         std::to_string(COLUMNS), "-y", std::to_string(ROWS), command},
        child_environment(dir_));
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the directory is removed here.
    shut_down();
    throw;
  }
}

TmuxScreen::~TmuxScreen()
{
  shut_down();
}

// Kills the server first, while the socket in dir_ still exists to reach it. Failures are
// swallowed because the destructor calls this too.
void TmuxScreen::shut_down() const
{
  try {
    tmux({"kill-server"});
  } catch (const std::exception &) {
    /* the server may already be gone */
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string TmuxScreen::tmux(const std::vector<std::string> &args) const
{
  std::vector<std::string> argv = {"tmux", "-S", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, child_environment(dir_));
}

Screen TmuxScreen::capture() const
{
  std::istringstream text(tmux({"capture-pane", "-p", "-t", "probe"}));
  Screen screen;
  std::string line;
  // Pads each line to full width and fills missing rows with blanks, so the result has ROWS rows
  // of COLUMNS characters.
  while (static_cast<int>(screen.size()) < ROWS && std::getline(text, line)) {
    screen.push_back(row_of(line));
  }
  screen.resize(ROWS, std::string(COLUMNS, ' '));
  return screen;
}

// Running out of time is not reported: the caller gets the last screen and has to check it.
Screen TmuxScreen::wait_for(const std::function<bool(const Screen &)> &done) const
{
  Screen last;
  poll_until<Screen>(
    [&](Screen *s) {
      *s = capture();
      return done(*s);
    },
    &last);
  return last;
}

// want needs all 24 rows at full width, as row_of makes them; otherwise it never matches and the
// whole deadline passes.
Screen TmuxScreen::wait_for(const Screen &want) const
{
  return wait_for([&](const Screen &s) { return s == want; });
}

void TmuxScreen::send_key(const std::string &key) const
{
  tmux({"send-keys", "-t", "probe", key});
}

bool TmuxScreen::cursor_visible() const
{
  return tmux({"display-message", "-p", "-t", "probe", "#{cursor_flag}"}) == "1\n";
}

bool TmuxScreen::wait_for_exit(int *status) const
{
  // A finished pane that exited with 3 reads "1 3": the prefix "1 " ends the polling and atoi
  // starts at offset 2. This relies on remain-on-exit keeping the dead pane. At the deadline
  // *status is left untouched.
  std::string state;
  bool ended = poll_until<std::string>(
    [&](std::string *s) {
      *s = tmux({"display-message", "-p", "-t", "probe", "#{pane_dead} #{pane_dead_status}"});
      return s->rfind("1 ", 0) == 0;
    },
    &state);
  if (ended) {
    *status = std::atoi(state.c_str() + 2);
  }
  return ended;
}

std::string TmuxScreen::error_output() const
{
  // Read straight from the file, so no server is needed; a file that cannot be opened gives an
  // empty string.
  std::ifstream in(dir_ + "/stderr");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
