#ifndef RUN_PROGRAM_H
#define RUN_PROGRAM_H

/*
 * Runs a program to its end the way the tests need it: a chosen
 * environment, no standard input, and what it wrote kept apart.
 */

#include <optional>
#include <string>
#include <vector>

struct RunResult {
  int status;      /* exit status, or -1 when the program did not exit normally or never started */
  std::string out; /* standard output */
  std::string err; /* standard error, or why the program could not be started */
};

/* This process's environment less the variables named in drop, followed
 * by the NAME=value entries of add. */
std::vector<std::string> environment(const std::vector<std::string> &drop,
                                     const std::vector<std::string> &add = {});

/* This process's environment with HOME set to home, or with no HOME at all
 * when there is none. */
std::vector<std::string> environment_with_home(const std::optional<std::string> &home);

/* Runs argv[0] (looked up in PATH when it holds no slash) with the rest of
 * argv as its arguments and env as its whole environment, in directory dir
 * (this process's own when empty), with standard input from /dev/null, and
 * waits for it. Its output goes to files rather than pipes, so nothing it
 * leaves running can keep the call waiting. */
RunResult run_program(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                      const std::string &dir = "");

#endif /* RUN_PROGRAM_H */
