/*
 * Terminal panes for tests: one tmux server per screen, driven and read
 * through the tmux command line, with a small shell around the program
 * that records what tmux cannot be relied on to tell.
 */
#include "tmux_screen.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_program.h"

namespace {

/* Long enough for a sanitizer build or valgrind on a busy machine; only a
 * failing test ever waits this long. */
constexpr auto DEADLINE = std::chrono::seconds(40);
constexpr auto POLL = std::chrono::milliseconds(20);

/* The width of the rows that row_of makes: the smallest screen the game
 * accepts. */
constexpr int COLUMNS = 80;

/* The terminal type of the pane; its description ships with ncurses. */
const char *const PANE_TERM = "screen";

/* The tmux session that holds the pane. */
const char *const SESSION = "qovarn";

std::string quoted(const std::string &s)
{
  std::string out = "'";
  for (char c : s) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

/* s cut or padded with blanks to width characters. */
std::string fitted(const std::string &s, int width)
{
  std::string row = s.substr(0, static_cast<size_t>(width));
  row.resize(static_cast<size_t>(width), ' ');
  return row;
}

/* Calls step until it returns true or the deadline passes; whether it did. */
bool poll_until(const std::function<bool()> &step)
{
  const auto end = std::chrono::steady_clock::now() + DEADLINE;
  for (;;) {
    if (step()) {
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
  return fitted(text, COLUMNS);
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
    if (r >= got.size() || r >= want.size() || got[r] != want[r]) {
      failure << "row " << r << " should be |" << (r < want.size() ? want[r] : "") << "|\n";
    }
  }
  return failure << "screen read back:\n" << show(got);
}

TmuxScreen::TmuxScreen(const std::vector<std::string> &argv, const PaneOptions &pane,
                       const std::string &style)
    : own_("qovarn-screen"), dir_(pane.dir.empty() ? own_.path() : pane.dir),
      socket_(own_.path() + "/tmux.sock"),
      /* Nothing of the test's own terminal or tmux may steer tmux or curses
       * away from the pane made here, nor the game's colours. */
      env_(environment(
          {"TMUX", "TMUX_PANE", "TERM", "HOME", "LINES", "COLUMNS", "COLORFGBG", "NO_COLOR"},
          {std::string("TERM=") + PANE_TERM, "HOME=" + dir_})),
      width_(pane.width), height_(pane.height)
{
  /* Read at server start, before the pane exists: no status line, so the
   * pane is the whole terminal; a finished pane stays to be read; the
   * command below is read by a POSIX shell, whatever the test's SHELL. */
  const std::string conf = own_.path() + "/tmux.conf";
  std::ofstream(conf) << "set -g status off\n"
                      << "set -g remain-on-exit on\n"
                      << "set -g default-terminal " << PANE_TERM << "\n"
                      << "set -g default-shell /bin/sh\n"
                      << "set -g history-limit 0\n";
  if (!style.empty())
    std::ofstream(conf, std::ios::app) << "set -g window-style '" << style << "'\n";

  std::string program;
  for (const std::string &a : argv) {
    program += " " + quoted(a);
  }
  /* The exit status goes to a file of the shell's, written whole by a
   * rename: tmux itself sometimes never learns the status of a pane. The
   * program runs in the shell's process group, so the shell traps what
   * the terminal's keys send the group, rather than die of it, and the
   * program then starts with the signals' own handling. Then the shell
   * waits to be killed with the server, so that the pane stays alive and
   * shows the terminal as the program left it: tmux calls the cursor of a
   * dead pane hidden. */
  const std::string own = quoted(own_.path());
  const std::string command =
      "trap : INT QUIT; stty -g >" + own + "/stty.before; sh -c 'echo $$ >\"$0\"; exec \"$@\"' " +
      quoted(own_.path() + "/pid") + program + " 2>" + own + "/stderr; s=$?; stty -g >" + own +
      "/stty.after; echo $s >" + own + "/status.new; mv " + own + "/status.new " + own +
      "/status; exec sleep 86400";
  try {
    tmux({"-f", conf, "new-session", "-d", "-s", SESSION, "-c", dir_, "-x", std::to_string(width_),
          "-y", std::to_string(height_), command});
  } catch (...) {
    shut_down();
    throw;
  }
}

TmuxScreen::~TmuxScreen()
{
  shut_down();
}

void TmuxScreen::shut_down() const
{
  /* The server may be gone already; then there is nothing to kill. */
  run_program({"tmux", "-S", socket_, "kill-server"}, env_);
}

/* Runs one tmux command against this screen's server: its standard output;
 * throws when it fails. */
std::string TmuxScreen::tmux(const std::vector<std::string> &args) const
{
  std::vector<std::string> argv = {"tmux", "-S", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult r = run_program(argv, env_);
  if (r.status != 0) {
    std::string cmd;
    for (const std::string &a : argv) {
      cmd += " " + a;
    }
    throw std::runtime_error("failed:" + cmd + ": " + r.err);
  }
  return r.out;
}

Screen TmuxScreen::capture() const
{
  std::istringstream text(tmux({"capture-pane", "-p", "-t", SESSION}));
  Screen screen;
  std::string line;
  while (static_cast<int>(screen.size()) < height_ && std::getline(text, line)) {
    screen.push_back(fitted(line, width_));
  }
  screen.resize(static_cast<size_t>(height_), std::string(static_cast<size_t>(width_), ' '));
  return screen;
}

namespace {

/* Applies one select-graphic-rendition sequence's parameters to cell. */
void apply_sgr(const std::string &params, StyledCell *cell)
{
  std::istringstream in(params);
  std::vector<int> codes;
  for (std::string p; std::getline(in, p, ';');)
    codes.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
  if (codes.empty())
    codes.push_back(0);
  for (size_t i = 0; i < codes.size(); i++) {
    const int c = codes[i];
    if (c == 0) {
      *cell = StyledCell{};
    } else if (c == 1) {
      cell->bold = true;
    } else if (c == 2) {
      cell->dim = true;
    } else if (c == 4) {
      cell->underline = true;
    } else if (c == 7) {
      cell->reverse = true;
    } else if (c == 22) {
      cell->bold = cell->dim = false;
    } else if (c == 24) {
      cell->underline = false;
    } else if (c == 27) {
      cell->reverse = false;
    } else if (c >= 30 && c <= 37) {
      cell->foreground = c - 30;
    } else if ((c == 38 || c == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (c == 38 ? cell->foreground : cell->background) = codes[i + 2];
      i += 2;
    } else if (c == 39) {
      cell->foreground = -1;
    } else if (c >= 40 && c <= 47) {
      cell->background = c - 40;
    } else if (c == 49) {
      cell->background = -1;
    } else if (c >= 90 && c <= 97) {
      cell->foreground = c - 90 + 8;
    } else if (c >= 100 && c <= 107) {
      cell->background = c - 100 + 8;
    }
  }
}

} // namespace

StyledScreen TmuxScreen::capture_styled(std::string *raw) const
{
  const std::string text = tmux({"capture-pane", "-p", "-e", "-t", SESSION});
  if (raw)
    *raw = text;
  StyledScreen screen(1);
  StyledCell pen; /* tmux carries attributes on from one row to the next */
  for (size_t i = 0; i < text.size(); i++) {
    const char c = text[i];
    if (c == '\033' && i + 1 < text.size() && text[i + 1] == '[') {
      const size_t end = text.find_first_of("ABCDEFGHJKSTfmsu", i + 2);
      if (end == std::string::npos)
        break;
      if (text[end] == 'm')
        apply_sgr(text.substr(i + 2, end - i - 2), &pen);
      i = end;
    } else if (c == '\n') {
      screen.emplace_back();
    } else {
      StyledCell cell = pen;
      cell.ch = c;
      screen.back().push_back(cell);
    }
  }
  screen.resize(static_cast<size_t>(height_));
  for (std::vector<StyledCell> &row : screen)
    row.resize(static_cast<size_t>(width_));
  return screen;
}

Screen TmuxScreen::wait_for(const std::function<bool(const Screen &)> &done) const
{
  Screen last;
  poll_until([&] {
    last = capture();
    return done(last);
  });
  return last;
}

Screen TmuxScreen::wait_for(const Screen &want) const
{
  return wait_for([&](const Screen &s) { return s == want; });
}

void TmuxScreen::send_keys(const std::vector<std::string> &keys) const
{
  std::vector<std::string> args = {"send-keys", "-t", SESSION};
  args.insert(args.end(), keys.begin(), keys.end());
  tmux(args);
}

void TmuxScreen::send_bytes(const std::string &bytes) const
{
  std::vector<std::string> args = {"send-keys", "-t", SESSION, "-H"};
  for (unsigned char c : bytes) {
    char hex[3];
    snprintf(hex, sizeof hex, "%02x", c);
    args.push_back(hex);
  }
  tmux(args);
}

std::chrono::milliseconds TmuxScreen::type_steadily(const std::vector<std::string> &keys,
                                                    std::chrono::milliseconds interval) const
{
  int to_client[2];
  if (pipe2(to_client, O_CLOEXEC) != 0)
    throw std::runtime_error("no pipe for the tmux client");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_client[0], 0);
  /* Control mode reports everything the pane shows; none of it is wanted. */
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv = {"tmux", "-S", socket_, "-C", "attach-session", "-t", SESSION};
  std::vector<char *> args;
  for (std::string &a : argv)
    args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> env = env_;
  std::vector<char *> envp;
  for (std::string &e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "tmux", &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(to_client[0]);
  if (spawned != 0) {
    close(to_client[1]);
    throw std::runtime_error("cannot start a tmux client");
  }
  /* Keys written before the client has attached would wait in the pipe
   * and then arrive together: the first key waits for it. */
  poll_until([&] { return tmux({"list-clients", "-F", "#{client_control_mode}"}) == "1\n"; });

  const auto start = std::chrono::steady_clock::now();
  auto last = start;
  std::chrono::milliseconds longest{0};
  for (size_t i = 0; i < keys.size(); i++) {
    std::this_thread::sleep_until(start + interval * static_cast<int>(i));
    const std::string line = "send-keys -t " + std::string(SESSION) + " " + quoted(keys[i]) + "\n";
    if (write(to_client[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      break;
    const auto now = std::chrono::steady_clock::now();
    longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
    last = now;
  }
  close(to_client[1]); /* the client reads to the end, then detaches */
  waitpid(pid, nullptr, 0);
  return longest;
}

bool TmuxScreen::cursor_visible() const
{
  return tmux({"display-message", "-p", "-t", SESSION, "#{cursor_flag}"}) == "1\n";
}

bool TmuxScreen::alternate_screen() const
{
  return tmux({"display-message", "-p", "-t", SESSION, "#{alternate_on}"}) == "1\n";
}

void TmuxScreen::resize(int width, int height)
{
  tmux({"resize-window", "-t", SESSION, "-x", std::to_string(width), "-y", std::to_string(height)});
  width_ = width;
  height_ = height;
}

void TmuxScreen::send_signal(int sig) const
{
  const std::string pid = own_.path() + "/pid";
  if (!poll_until([&] { return !read_text(pid).empty(); }))
    throw std::runtime_error("the program never started");
  if (kill(static_cast<pid_t>(std::atoi(read_text(pid).c_str())), sig) != 0)
    throw std::runtime_error("cannot signal the program");
}

bool TmuxScreen::has_ended() const
{
  return std::filesystem::exists(own_.path() + "/status");
}

std::optional<int> TmuxScreen::wait_for_exit() const
{
  const std::string status = own_.path() + "/status";
  if (!poll_until([&] { return std::filesystem::exists(status); })) {
    return std::nullopt;
  }
  return std::atoi(read_text(status).c_str());
}

std::string TmuxScreen::error_output() const
{
  return read_text(own_.path() + "/stderr");
}

bool TmuxScreen::settings_kept() const
{
  const std::string before = read_text(own_.path() + "/stty.before");
  return !before.empty() && before == read_text(own_.path() + "/stty.after");
}
