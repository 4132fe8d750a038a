/*
 * Programs run with posix_spawn, standard output and standard error caught
 * in files of a temporary directory of their own.
 */
#include "run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "temp_dir.h"

// Starts a program with its output sent to two scratch files, waits for it to end, then reads the
// files into the result. environment() builds the list of variables a caller passes in, and
// c_array() turns such lists into the pointer arrays the spawn call takes.
extern char **environ;

namespace {

/* The entry names the variable name: "NAME=..." */
bool names(const char *entry, const std::string &name)
{
  // The '=' check rejects longer names: for HOME, the entry HOMEDIR=/x matches on 4 characters but
  // has D at index 4.
  return strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
}

/* The strings as the null-terminated array that exec wants; valid while
 * strings lives and stays unchanged. */
std::vector<char *> c_array(const std::vector<std::string> &strings)
{
  std::vector<char *> array;
  for (const std::string &s : strings) {
    array.push_back(const_cast<char *>(s.c_str()));
  }
  array.push_back(nullptr);
  return array;
}

} // namespace

std::vector<std::string> environment(const std::vector<std::string> &drop,
                                     const std::vector<std::string> &add)
{
  std::vector<std::string> env;
  for (char **e = environ; *e != nullptr; e++) {
    bool keep = true;
    for (const std::string &name : drop) {
      keep = keep && !names(*e, name);
    }
    if (keep) {
      env.emplace_back(*e);
    }
  }
  // Added entries do not replace inherited ones, so a variable to be changed must be named in drop
  // too, as environment_with_home() does with HOME.
  env.insert(env.end(), add.begin(), add.end());
  return env;
}

std::vector<std::string> environment_with_home(const std::optional<std::string> &home)
{
  return home ? environment({"HOME"}, {"HOME=" + *home}) : environment({"HOME"});
}

RunResult run_program(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                      const std::string &dir)
{
  // Status stays -1 on the early returns and when a signal ends the program.
  RunResult result = {-1, "", ""};
  if (argv.empty()) {
    result.err = "no program to run";
    return result;
  }
  TempDir scratch("qovarn-run");
  const std::string out_path = scratch.path() + "/out";
  const std::string err_path = scratch.path() + "/err";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!dir.empty()) {
    // Added first, so the child changes directory before exec, and a relative argv[0] with a slash
    // is found from dir.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<char *> args = c_array(argv);
  std::vector<char *> envp = c_array(env);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    result.err = "cannot start " + argv[0] + ": " + strerror(spawned);
    return result;
  }

  int wstatus = 0;
  pid_t waited;
  // A signal handled here can interrupt the wait; it is then taken up again.
  while ((waited = waitpid(pid, &wstatus, 0)) < 0 && errno == EINTR) {
  }
  if (waited == pid && WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  }
  // Read before returning, since scratch deletes both files when it goes out of scope.
  result.out = read_text(out_path);
  result.err = read_text(err_path);
  return result;
}
