/*
 * Temporary directories, HOME guards and whole-file reads for the tests.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

// Gives tests scratch directories, a temporary HOME and whole-file reads and writes. Each guard
// makes its change in the constructor and undoes it in the destructor, so nested HOME guards
// unwind in reverse order. mkdtemp fills in the X characters in place, so the pattern becomes the
// path.
TempDir::TempDir(const std::string &prefix)
{
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory like " + pattern);
  }
  path_ = pattern;
}

TempDir::~TempDir()
{
  /* A destructor must not throw; what cannot be removed stays behind. */
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string &name, const std::string &content) const
{
  const std::string file = path_ + "/" + name;
  write_text(file, content);
  return file;
}

ScopedHome::ScopedHome(const std::optional<std::string> &home)
{
  if (const char *old = getenv("HOME")) {
    // Copied, because the setenv or unsetenv below may invalidate the pointer getenv gave.
    old_ = old;
  }
  if (home) {
    setenv("HOME", home->c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

ScopedHome::~ScopedHome()
{
  // A HOME that was set but empty is held as an empty string and set again, not unset.
  if (old_) {
    setenv("HOME", old_->c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

std::string read_text(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_text(const std::string &path, const std::string &bytes)
{
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}
