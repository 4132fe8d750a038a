/*
 * The progress line: silent for a quick task and off a terminal, drawn in
 * place once the task has run long, no more often than its step, and
 * wiped at the end. A pseudo-terminal stands in for the user's; the test
 * reads what reached it from the other side.
 */
#include "progress.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

/* A pseudo-terminal: the program's side as a FILE, and what was written to
 * it read back from the other side. */
class Pty {
public:
  Pty()
  {
    struct termios raw = {};
    cfmakeraw(&raw); /* bytes as written, no newline translation */
    if (openpty(&controller_, &terminal_, nullptr, &raw, nullptr) != 0)
      throw std::runtime_error("no pseudo-terminal");
    fcntl(controller_, F_SETFL, O_NONBLOCK);
    out_ = fdopen(terminal_, "w");
  }
  ~Pty()
  {
    fclose(out_);
    close(controller_);
  }
  Pty(const Pty &) = delete;
  Pty &operator=(const Pty &) = delete;

  FILE *out() const { return out_; }

  /* What has reached the terminal since the last call. */
  std::string written() const
  {
    std::string got;
    char buffer[256];
    ssize_t n;
    while ((n = read(controller_, buffer, sizeof buffer)) > 0)
      got.append(buffer, static_cast<size_t>(n));
    return got;
  }

private:
  int controller_ = -1;
  int terminal_ = -1;
  FILE *out_ = nullptr;
};

TEST(Progress, DrawnOnATerminalOnlyOnceTheTaskRunsLongAndWipedAtTheEnd)
{
  Pty pty;
  progress_t p;
  progress_start(&p, pty.out(), "Checking", 5000);
  progress_show(&p, 5000 + PROGRESS_DELAY_MS - 1, 4, 100);
  EXPECT_EQ(pty.written(), "") << "a quick task shows nothing";

  progress_show(&p, 5000 + PROGRESS_DELAY_MS, 9, 100);
  EXPECT_EQ(pty.written(), "\rChecking: 9 of 100 keys");
  progress_show(&p, 5000 + PROGRESS_DELAY_MS + PROGRESS_STEP_MS - 1, 10, 100);
  EXPECT_EQ(pty.written(), "") << "redrawn before its step";
  progress_show(&p, 5000 + PROGRESS_DELAY_MS + PROGRESS_STEP_MS, 100, 100);
  const std::string longest = "Checking: 100 of 100 keys";
  EXPECT_EQ(pty.written(), "\r" + longest);

  progress_end(&p);
  EXPECT_EQ(pty.written(), "\r" + std::string(longest.size(), ' ') + "\r");
}

TEST(Progress, NothingOffATerminalOrForAQuickTask)
{
  std::unique_ptr<FILE, int (*)(FILE *)> file(tmpfile(), fclose);
  ASSERT_TRUE(file);
  progress_t p;
  progress_start(&p, file.get(), "Checking", 0);
  progress_show(&p, 60000, 1, 2);
  progress_end(&p);
  EXPECT_EQ(ftell(file.get()), 0);

  Pty pty;
  progress_start(&p, pty.out(), "Checking", 0);
  progress_show(&p, PROGRESS_DELAY_MS - 1, 1, 2);
  progress_end(&p);
  EXPECT_EQ(pty.written(), "") << "nothing to wipe";
}

} // namespace
