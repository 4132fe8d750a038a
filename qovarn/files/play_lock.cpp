/*
 * The saved game's lock. The place a game is played is written into the
 * lock file only by the process that holds the lock, and read only by one
 * refused it, so a place left behind by a crash is never shown: without a
 * holder there is no refusal. Between taking the lock and writing the
 * place, a refused process reads an empty file and says so.
 */
#include "play_lock.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "home_file.h"
#include "report.h"
#include "shown_text.h"

/* Readable by all, as the scores are; it holds no more than a place. */
static constexpr int FILE_MODE = 0644;

/* Room for a host's name. */
static constexpr size_t HOST_SIZE = 256;

/* Where this process plays, as one line without its newline. */
static void this_place(char *where)
{
  char host[HOST_SIZE] = "";
  if (gethostname(host, sizeof host - 1) != 0)
    snprintf(host, sizeof host, "an unknown host");
  const char *tty = ttyname(STDIN_FILENO);
  snprintf(where, PLAY_LOCK_WHERE_SIZE, "terminal %s, process %ld on %s", tty ? tty : "unknown",
           static_cast<long>(getpid()), host);
}

/* The place the holder wrote into fd, up to its first newline; empty when
 * it has written none yet. */
static void read_place(int fd, char (&place)[PLAY_LOCK_WHERE_SIZE])
{
  const ssize_t n = pread(fd, place, sizeof place - 1, 0);
  place[n > 0 ? n : 0] = '\0';
  place[strcspn(place, "\n")] = '\0';
}

/* Says that another process plays the saved game at save_path, where the
 * lock file fd says. */
static void say_held(int fd, const char *save_path, char *error, size_t size)
{
  char place[PLAY_LOCK_WHERE_SIZE];
  read_place(fd, place);
  char where[ESCAPED_PATH_SIZE];
  escape_text(place[0] ? place : "which has only just begun", where, sizeof where);
  snprintf(error, size,
           "the saved game %s is being played by another qovarn (%.200s): go on with it there, "
           "or wait until it ends",
           shown_text(save_path), where);
}

bool play_lock_path(const char *save_path, char *path, size_t size)
{
  return static_cast<size_t>(snprintf(path, size, "%s" PLAY_LOCK_SUFFIX, save_path)) < size;
}

bool play_lock_take(play_lock_t *l, const char *save_path, char *error, size_t size)
{
  l->fd = -1;
  char path[PATH_MAX];
  if (!play_lock_path(save_path, path, sizeof path)) {
    snprintf(error, size, "HOME is too long for the lock of the saved game");
    return false;
  }
  const char *not_regular = nullptr;
  const int fd = home_file_open(path, O_RDWR | O_CREAT, FILE_MODE, &not_regular);
  if (fd < 0 && not_regular) {
    snprintf(error, size, "the lock %s is %s, not a file: move it away or remove it",
             shown_text(path), not_regular);
    return false;
  }
  if (fd < 0) {
    snprintf(error, size, "Cannot open the lock %s: %s", shown_text(path), strerror(errno));
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      say_held(fd, save_path, error, size);
    else
      snprintf(error, size, "Cannot lock %s: %s", shown_text(path), strerror(errno));
    close(fd);
    return false;
  }
  char place[PLAY_LOCK_WHERE_SIZE];
  this_place(place);
  const size_t len = strlen(place);
  place[len] = '\n';
  /* A place that cannot be written (a full disk) leaves the lock held all
   * the same; a refused game then says only that the game has just begun. */
  if (ftruncate(fd, 0) != 0 || pwrite(fd, place, len + 1, 0) != static_cast<ssize_t>(len + 1)) {
    /* Held all the same. */
  }
  l->fd = fd;
  return true;
}

void play_lock_release(play_lock_t *l)
{
  if (l->fd < 0)
    return;
  if (ftruncate(l->fd, 0) != 0) {
    /* The place stays in the file, but no holder: nobody is refused by it. */
  }
  close(l->fd);
  l->fd = -1;
}
