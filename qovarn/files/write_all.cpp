/*
 * The one write loop of the game's files.
 */
#include "write_all.h"

#include <cerrno>

#include <unistd.h>

bool write_all(int fd, const char *bytes, size_t len)
{
  while (len > 0) {
    const ssize_t n = write(fd, bytes, len);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      if (n == 0)
        errno = EIO;
      return false;
    }
    bytes += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}
