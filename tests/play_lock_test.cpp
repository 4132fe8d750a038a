/*
 * The saved game's lock: one holder at a time, a refused taker told where
 * the holder plays, and nothing left held once it is let go. Two takes in
 * one process are two open files, so they meet as two games would.
 */
#include "play_lock.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "temp_dir.h"

namespace {

std::string this_place()
{
  char host[256] = "";
  EXPECT_EQ(gethostname(host, sizeof host - 1), 0);
  const char *tty = ttyname(STDIN_FILENO);
  return "terminal " + std::string(tty ? tty : "unknown") + ", process " +
         std::to_string(getpid()) + " on " + host;
}

TEST(PlayLock, OneHolderAtATimeAndTheOthersAreToldWhere)
{
  TempDir dir;
  const std::string game = dir.path() + "/game";
  play_lock_t first, second;
  char error[512] = "";
  ASSERT_TRUE(play_lock_take(&first, game.c_str(), error, sizeof error)) << error;
  EXPECT_EQ(read_text(game + ".lock"), this_place() + "\n");

  EXPECT_FALSE(play_lock_take(&second, game.c_str(), error, sizeof error));
  EXPECT_EQ(std::string(error), "the saved game " + game + " is being played by another qovarn (" +
                                    this_place() +
                                    "): go on with it there, or wait until it ends");
  EXPECT_EQ(second.fd, -1);

  /* Let go, the place is wiped and the next taker gets the lock. */
  play_lock_release(&first);
  EXPECT_EQ(first.fd, -1);
  EXPECT_EQ(read_text(game + ".lock"), "");
  ASSERT_TRUE(play_lock_take(&second, game.c_str(), error, sizeof error)) << error;
  play_lock_release(&second);
  play_lock_release(&second); /* nothing held: nothing done */
}

TEST(PlayLock, AFileThatCannotBeALockIsRefusedNeverWaitedOn)
{
  TempDir dir;
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(mkfifo((fifo + ".lock").c_str(), 0600), 0);
  struct Row {
    const char *name;
    std::string game;
    std::string error;
  };
  const Row rows[] = {
      {"a FIFO", fifo,
       "the lock " + fifo + ".lock is a FIFO, not a file: move it away or remove it"},
      {"in a folder that is not there", dir.path() + "/none/game",
       "Cannot open the lock " + dir.path() + "/none/game.lock: No such file or directory"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    play_lock_t l;
    char error[512] = "";
    EXPECT_FALSE(play_lock_take(&l, r.game.c_str(), error, sizeof error));
    EXPECT_EQ(std::string(error), r.error);
    EXPECT_EQ(l.fd, -1);
  }
}

} // namespace
