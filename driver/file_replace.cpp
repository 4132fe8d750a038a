/*
 * Replacing a file whole. On Linux the new file is first made without a
 * name (O_TMPFILE) in the target's directory. Committing closes it (a
 * second descriptor keeps it) and links it in: straight under the target's
 * name when there is no such file yet, else under a name of its own beside
 * the target, which is then renamed over it; only the moment between those
 * two calls can leave a stray file. Where O_TMPFILE is not to be had, a
 * named file from mkstemp takes its place from the start, and is removed on
 * every failure this process sees.
 */
#include "file_replace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/* The temporary name: the target's and this, with mkstemp's six letters. */
static constexpr char TEMP_SUFFIX[] = ".XXXXXX";
/* Room for "/proc/self/fd/" and any descriptor. */
static constexpr size_t FD_PATH_SIZE = 64;
/* Names tried for linking the unnamed file in before giving up. */
static constexpr int LINK_TRIES = 100;
/* Room for ".<pid>.<count>" and the terminating zero. */
static constexpr size_t TEMP_TAIL_SIZE = 32;

/* What a plain fopen would give a new file. */
static mode_t new_file_mode(void)
{
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

/* True when opening path itself for writing would be refused: a directory,
 * or a file this user may not write. Renaming over it would get round that,
 * so the replacement stops as an open would. */
static bool refuses_writing(const char *path)
{
  struct stat st;
  if (stat(path, &st) != 0)
    return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return true;
  }
  return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0;
}

/* The directory part of path, malloc'd: "." when it has none. */
static char *directory_of(const char *path)
{
  const char *slash = strrchr(path, '/');
  if (!slash)
    return strdup(".");
  const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
  char *dir = static_cast<char *>(malloc(length + 1));
  if (dir) {
    memcpy(dir, path, length);
    dir[length] = '\0';
  }
  return dir;
}

/* path followed by TEMP_SUFFIX, malloc'd. */
static char *temp_name(const char *path)
{
  const size_t length = strlen(path);
  char *temp = static_cast<char *>(malloc(length + sizeof TEMP_SUFFIX));
  if (temp) {
    memcpy(temp, path, length);
    memcpy(temp + length, TEMP_SUFFIX, sizeof TEMP_SUFFIX);
  }
  return temp;
}

/* A file with no name in path's directory; -1 when the directory or its
 * file system cannot make one. */
static int open_unnamed(const char *path)
{
  char *dir = directory_of(path);
  if (!dir)
    return -1;
  const int fd = open(dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, new_file_mode());
  const int saved = errno;
  free(dir);
  errno = saved;
  return fd;
}

/* A named file beside path from mkstemp, with the mode of a new file; its
 * name goes to *temp. */
static int open_named(const char *path, char **temp)
{
  *temp = temp_name(path);
  if (!*temp)
    return -1;
  const int fd = mkstemp(*temp);
  if (fd >= 0 && fchmod(fd, new_file_mode()) == 0)
    return fd;
  const int saved = errno;
  if (fd >= 0) {
    close(fd);
    unlink(*temp);
  }
  free(*temp);
  *temp = nullptr;
  errno = saved;
  return -1;
}

static void release(file_replacement_t *r)
{
  const int saved = errno;
  free(r->path);
  free(r->temp);
  *r = {.f = nullptr, .keep = -1, .path = nullptr, .temp = nullptr};
  errno = saved;
}

bool file_replace_open(file_replacement_t *r, const char *path)
{
  *r = {.f = nullptr, .keep = -1, .path = nullptr, .temp = nullptr};
  if (refuses_writing(path))
    return false;
  if (!(r->path = strdup(path)))
    return false;
  int fd = open_unnamed(path);
  if (fd >= 0 && (r->keep = fcntl(fd, F_DUPFD_CLOEXEC, 0)) < 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    fd = -1;
  } else if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    fd = open_named(path, &r->temp);
  }
  if (fd >= 0 && !(r->f = fdopen(fd, "w"))) {
    const int saved = errno;
    close(fd);
    if (r->temp)
      unlink(r->temp);
    errno = saved;
  }
  if (r->f)
    return true;
  if (r->keep >= 0)
    close(r->keep);
  release(r);
  return false;
}

/* Names the closed unnamed file behind r->keep r->path: straight away when
 * nothing has that name, else by way of a name of its own beside it (the
 * target's with this process's number and a count, the first one free),
 * left in r->temp for the rename. 0, or the errno of the failure. */
static int link_in(file_replacement_t *r)
{
  char fd_path[FD_PATH_SIZE];
  snprintf(fd_path, sizeof fd_path, "/proc/self/fd/%d", r->keep);
  if (linkat(AT_FDCWD, fd_path, AT_FDCWD, r->path, AT_SYMLINK_FOLLOW) == 0)
    return 0;
  if (errno != EEXIST)
    return errno;
  const size_t size = strlen(r->path) + TEMP_TAIL_SIZE;
  if (!(r->temp = static_cast<char *>(malloc(size))))
    return ENOMEM;
  for (int i = 0; i < LINK_TRIES; i++) {
    snprintf(r->temp, size, "%s.%ld.%d", r->path, static_cast<long>(getpid()), i);
    if (linkat(AT_FDCWD, fd_path, AT_FDCWD, r->temp, AT_SYMLINK_FOLLOW) == 0)
      return rename(r->temp, r->path) == 0 ? 0 : errno;
    if (errno != EEXIST)
      break;
  }
  const int error = errno;
  free(r->temp);
  r->temp = nullptr;
  return error;
}

bool file_replace_commit(file_replacement_t *r)
{
  /* Every step runs, so the stream is closed whatever failed first. */
  int error = 0;
  if (fflush(r->f) != 0 || ferror(r->f))
    error = errno ? errno : EIO;
  if (fsync(fileno(r->f)) != 0 && error == 0)
    error = errno;
  if (fclose(r->f) != 0 && error == 0)
    error = errno;
  r->f = nullptr;
  if (error == 0)
    error = r->keep >= 0 ? link_in(r) : rename(r->temp, r->path) == 0 ? 0 : errno;
  if (error != 0 && r->temp)
    unlink(r->temp);
  if (r->keep >= 0)
    close(r->keep);
  release(r);
  errno = error;
  return error == 0;
}

void file_replace_abandon(file_replacement_t *r)
{
  if (r->f)
    fclose(r->f);
  if (r->keep >= 0)
    close(r->keep);
  if (r->temp)
    unlink(r->temp);
  release(r);
}
