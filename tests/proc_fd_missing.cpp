/*
 * A link seam for the file replacement tests (-Wl,--wrap=faccessat and
 * --wrap=linkat): every call goes through as it is, except that a name
 * under /proc/self/fd/ is not there, as on a system without /proc. A test
 * program linked with it finds unnamed files it cannot name, so every
 * replacement goes through the named temporary file instead.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern "C" int __real_faccessat(int dir, const char *path, int mode, int flags);
extern "C" int __real_linkat(int from_dir, const char *from, int to_dir, const char *to, int flags);

namespace {

bool is_fd_name(const char *path)
{
  static constexpr char FD_DIR[] = "/proc/self/fd/";
  return strncmp(path, FD_DIR, sizeof FD_DIR - 1) == 0;
}

} // namespace

extern "C" int __wrap_faccessat(int dir, const char *path, int mode, int flags)
{
  if (is_fd_name(path)) {
    errno = ENOENT;
    return -1;
  }
  return __real_faccessat(dir, path, mode, flags);
}

extern "C" int __wrap_linkat(int from_dir, const char *from, int to_dir, const char *to, int flags)
{
  if (is_fd_name(from)) {
    errno = ENOENT;
    return -1;
  }
  return __real_linkat(from_dir, from, to_dir, to, flags);
}
