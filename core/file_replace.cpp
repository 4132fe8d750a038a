/*
 * Replacing a file whole. On Linux the new file is first made without a
 * name (O_TMPFILE) in the target's directory. Committing closes it (a
 * second descriptor keeps it) and links it in through /proc/self/fd:
 * straight under the target's name when there is no such file yet, else
 * under a name of its own beside the target, which is then renamed over it;
 * only the moment between those two calls can leave a stray file. A
 * symbolic link to a regular file is followed: the file it names is
 * replaced, beside itself, and the link stays. Where
 * O_TMPFILE is not to be had, or /proc is not there to name the file, a
 * named file from mkstemp takes its place from the start, and is removed on
 * every failure this process sees.
 */
#include "file_replace.h"

#include <cerrno>
#include <climits>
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

static constexpr file_replacement_t NO_REPLACEMENT = {
    .f = nullptr, .keep = -1, .path = nullptr, .temp = nullptr};

/* What a plain fopen would give a new file. */
static mode_t new_file_mode(void)
{
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

/* The permissions mode gives the file that replaces path. */
static mode_t permissions_for(const char *path, file_replace_mode_t mode)
{
  struct stat old;
  if (mode == FILE_REPLACE_OLD_MODE && stat(path, &old) == 0 && S_ISREG(old.st_mode))
    return old.st_mode & 07777;
  return new_file_mode();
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

/* The name /proc gives descriptor fd, in name. */
static const char *fd_name(int fd, char (&name)[FD_PATH_SIZE])
{
  snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
  return name;
}

/* Whether open_unnamed failed only because unnamed files are not to be had
 * here, so that a named one may stand in. */
static bool is_unavailable(int error)
{
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

/* A file with no name in path's directory, with permissions perms, and its
 * second descriptor in *keep. -1 (errno set, *keep -1) when the directory
 * or its file system cannot make one, or when there is no /proc to name it
 * by later, which counts as unnamed files not to be had (EOPNOTSUPP). */
static int open_unnamed(const char *path, mode_t perms, int *keep)
{
  char *dir = directory_of(path);
  if (!dir)
    return -1;
  const int fd = open(dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
  const int open_error = errno;
  free(dir);
  if (fd < 0) {
    errno = open_error;
    return -1;
  }
  char name[FD_PATH_SIZE];
  int error = 0;
  if ((*keep = fcntl(fd, F_DUPFD_CLOEXEC, 0)) < 0 || fchmod(fd, perms) != 0)
    error = errno;
  else if (faccessat(AT_FDCWD, fd_name(*keep, name), F_OK, 0) != 0)
    error = EOPNOTSUPP;
  if (error == 0)
    return fd;
  close(fd);
  if (*keep >= 0)
    close(*keep);
  *keep = -1;
  errno = error;
  return -1;
}

/* A named file beside path from mkstemp, with permissions perms; its name
 * goes to *temp. */
static int open_named(const char *path, mode_t perms, char **temp)
{
  *temp = temp_name(path);
  if (!*temp)
    return -1;
  const int fd = mkstemp(*temp);
  if (fd >= 0 && fchmod(fd, perms) == 0)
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

/* Closes what r holds open, frees its names and empties it; errno is kept. */
static void release(file_replacement_t *r)
{
  const int saved = errno;
  if (r->keep >= 0)
    close(r->keep);
  free(r->path);
  free(r->temp);
  *r = NO_REPLACEMENT;
  errno = saved;
}

/* The most links followed to the file a link names, as the system follows
 * them. */
static constexpr int LINKS_MAX = 40;

bool file_link_target(const char *path, char *out, size_t size)
{
  if (static_cast<size_t>(snprintf(out, size, "%s", path)) >= size) {
    errno = ENAMETOOLONG;
    return false;
  }
  for (int hops = 0; hops < LINKS_MAX; hops++) {
    char *target = static_cast<char *>(malloc(size));
    const ssize_t n = target ? readlink(out, target, size - 1) : -1;
    const int why = errno;
    if (n < 0) {
      free(target);
      errno = why;
      return why == ENOENT || why == EINVAL; /* no file, or no link: out is the name */
    }
    target[n] = '\0';
    char *dir = target[0] == '/' ? nullptr : directory_of(out);
    const bool fits = static_cast<size_t>(snprintf(out, size, "%s%s%s", dir ? dir : "",
                                                   dir ? "/" : "", target)) < size;
    free(dir);
    free(target);
    if (!fits) {
      errno = ENAMETOOLONG;
      return false;
    }
  }
  errno = ELOOP;
  return false;
}

/* The name the replacement takes for path, malloc'd: path itself, or the
 * name a symbolic link leads to when no file has it yet or a regular file
 * does, so that the link stays and the file it names is the one written. */
static char *replaced_name(const char *path)
{
  struct stat st;
  if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode))
    return strdup(path);
  char target[PATH_MAX];
  if (!file_link_target(path, target, sizeof target) ||
      (stat(target, &st) == 0 && !S_ISREG(st.st_mode)))
    return strdup(path);
  return strdup(target);
}

bool file_replace_open(file_replacement_t *r, const char *path, file_replace_mode_t mode)
{
  *r = NO_REPLACEMENT;
  if (refuses_writing(path))
    return false;
  if (!(r->path = replaced_name(path)))
    return false;
  path = r->path;
  const mode_t perms = permissions_for(path, mode);
  int fd = open_unnamed(path, perms, &r->keep);
  if (fd < 0 && is_unavailable(errno))
    fd = open_named(path, perms, &r->temp);
  if (fd >= 0 && !(r->f = fdopen(fd, "w"))) {
    const int saved = errno;
    close(fd);
    if (r->temp)
      unlink(r->temp);
    errno = saved;
  }
  if (r->f)
    return true;
  release(r);
  return false;
}

/* Names the closed unnamed file behind r->keep r->path: straight away when
 * nothing has that name, else (unless only_new) by way of a name of its
 * own beside it (the target's with this process's number and a count, the
 * first one free), left in r->temp for the rename. 0, or the errno of the
 * failure. */
static int link_in(file_replacement_t *r, bool only_new)
{
  char fd_path[FD_PATH_SIZE];
  fd_name(r->keep, fd_path);
  if (linkat(AT_FDCWD, fd_path, AT_FDCWD, r->path, AT_SYMLINK_FOLLOW) == 0)
    return 0;
  if (errno != EEXIST || only_new)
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

/* Names the closed named file r->temp r->path: over whatever has the name,
 * or (only_new) only while nothing does, the temporary name then let go. */
static int rename_in(file_replacement_t *r, bool only_new)
{
  if (!only_new)
    return rename(r->temp, r->path) == 0 ? 0 : errno;
  return link(r->temp, r->path) == 0 ? 0 : errno; /* the caller unlinks r->temp */
}

static bool commit(file_replacement_t *r, bool only_new)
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
    error = r->keep >= 0 ? link_in(r, only_new) : rename_in(r, only_new);
  /* A named file renamed in has no temporary name left to remove; one
   * linked in (only_new) keeps it, and it goes now. */
  if ((error != 0 || only_new) && r->temp)
    unlink(r->temp);
  release(r);
  errno = error;
  return error == 0;
}

bool file_replace_commit(file_replacement_t *r)
{
  return commit(r, false);
}

bool file_replace_commit_new(file_replacement_t *r)
{
  return commit(r, true);
}

void file_replace_abandon(file_replacement_t *r)
{
  if (r->f)
    fclose(r->f);
  if (r->temp)
    unlink(r->temp);
  release(r);
}
