/*
 * A link seam for the save file's and file replacement's tests
 * (-Wl,--wrap=open): every open goes through as it is, except that an
 * unnamed file (O_TMPFILE) is refused as a file system without them
 * refuses it. A test program linked with it runs every save through the
 * named temporary file instead.
 */
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

extern "C" int __real_open(const char *path, int flags, ...);

extern "C" int __wrap_open(const char *path, int flags, ...)
{
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
  mode_t mode = 0;
  if (unnamed || (flags & O_CREAT) != 0) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (unnamed) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return __real_open(path, flags, mode);
}
