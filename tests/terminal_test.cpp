/*
 * The question of the terminal's background, asked of a terminal made
 * here (a pseudo-terminal standing in for standard input and output) whose
 * other end has its answers ready: what is taken as the answer, what as
 * keys typed, and the terminal's modes left as they were.
 */
#include "terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

/* What one call of terminal_ask_background did. */
struct Asked {
  std::string question; /* what it wrote to the terminal */
  std::string answer;
  std::string typed;
  bool modes_kept;
};

/* Calls terminal_ask_background with standard input and output on a new
 * terminal, in raw mode so that nothing is echoed, after the terminal's
 * other end has sent sent. */
Asked ask_with(const std::string &sent, int timeout_ms)
{
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  EXPECT_GE(slave, 0);
  struct termios raw;
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  struct termios before;
  tcgetattr(slave, &before);
  EXPECT_EQ(write(master, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  /* The terminal passes what its other end sent on in a while: wait till
   * all of it is there to read, so that a busy machine does not cut it. */
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int ready = 0; ioctl(slave, FIONREAD, &ready) == 0 &&
                      ready < static_cast<int>(sent.size()) &&
                      std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  fflush(stdout);
  const int in = dup(STDIN_FILENO);
  const int out = dup(STDOUT_FILENO);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  char answer[64];
  const size_t length = terminal_ask_background(answer, sizeof answer, timeout_ms);
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  close(in);
  close(out);

  Asked a;
  a.answer.assign(answer, length);
  size_t typed = 0;
  const char *keys = terminal_typed_ahead(&typed);
  a.typed.assign(keys, typed);
  struct termios after;
  tcgetattr(slave, &after);
  a.modes_kept = after.c_iflag == before.c_iflag && after.c_oflag == before.c_oflag &&
                 after.c_lflag == before.c_lflag &&
                 memcmp(after.c_cc, before.c_cc, sizeof after.c_cc) == 0;
  fcntl(master, F_SETFL, O_NONBLOCK);
  char written[256];
  const ssize_t n = read(master, written, sizeof written);
  a.question.assign(written, n > 0 ? static_cast<size_t>(n) : 0);
  close(slave);
  close(master);
  return a;
}

TEST(TerminalBackground, TheAnswerIsTakenAndKeysTypedWithItAreKept)
{
  const std::string white = "\033]11;rgb:ffff/ffff/ffff\033\\";
  const std::string black = "\033]11;rgb:0000/0000/0000\a";
  const std::string attributes = "\033[?62;22c";
  struct Row {
    const char *name;
    std::string sent;
    std::string answer, typed;
  };
  const Row rows[] = {
      {"both answers", white + attributes, white, ""},
      {"the attributes alone: no colour answer", attributes, "", ""},
      {"keys before, between and after", "h" + black + "j" + attributes + "l", black, "hjl"},
      {"an arrow typed is dropped, the key after it kept", "\033[Ak" + black + attributes, black,
       "k"},
      {"another answer is none of the colour's", "\033]10;rgb:0/0/0\a" + attributes, "", ""},
      {"keys and no answers, until the time is up", "yu", "", "yu"},
      {"nothing at all, until the time is up", "", "", ""},
      {"an answer cut short", "\033]11;rgb:ffff/ff", "", ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const Asked a = ask_with(r.sent, 50);
    EXPECT_EQ(a.question, "\033]11;?\033\\\033[c");
    EXPECT_EQ(a.answer, r.answer);
    EXPECT_EQ(a.typed, r.typed);
    EXPECT_TRUE(a.modes_kept);
  }
}

} // namespace
