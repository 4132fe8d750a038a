#ifndef TEMP_DIR_H
#define TEMP_DIR_H

/*
 * Scratch space for tests: a temporary directory that goes away with its
 * guard, HOME pointed somewhere for a while, and whole files read and
 * written byte for byte.
 */

#include <optional>
#include <string>

/* A fresh directory under the system's temporary directory (TMPDIR, else
 * /tmp), removed with everything in it when the guard goes. The constructor
 * throws std::runtime_error when no directory can be made, which fails the
 * test that wanted one rather than letting it write somewhere else. */
class TempDir {
public:
  explicit TempDir(const std::string &prefix = "qovarn-test");
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return path_; }

  /* The save directory and save file of a program whose HOME this is. */
  std::string save_dir() const { return path_ + "/.qovarn"; }
  std::string save_file() const { return path_ + "/.qovarn/dungeon"; }

  /* Writes content as the file name in the directory; the file's path. */
  std::string write(const std::string &name, const std::string &content) const;

private:
  std::string path_;
};

/* HOME of this process set to home, or unset when there is none, for as
 * long as the guard lives; then HOME is put back as it was, set or not. */
class ScopedHome {
public:
  explicit ScopedHome(const std::optional<std::string> &home);
  ~ScopedHome();
  ScopedHome(const ScopedHome &) = delete;
  ScopedHome &operator=(const ScopedHome &) = delete;

private:
  std::optional<std::string> old_;
};

/* The whole file, byte for byte; empty when it cannot be read. */
std::string read_text(const std::string &path);

/* Makes bytes the whole of the file, creating it when it is missing. */
void write_text(const std::string &path, const std::string &bytes);

#endif /* TEMP_DIR_H */
