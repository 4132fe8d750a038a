#ifndef QOVARN_TERMINAL_H
#define QOVARN_TERMINAL_H

/*
 * qovarn as built, in a tmux pane of its own: what the game's terminal tests
 * share. Each test program defines QOVARN_BIN_DIR, the folder the build puts
 * the programs in.
 */

#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "tmux_screen.h"

inline const std::string QOVARN = std::string(QOVARN_BIN_DIR) + "/qovarn";

/* qovarn's command line: args split at their spaces, after the command
 * line of the program it runs under, if any. */
inline std::vector<std::string> qovarn_argv(const std::string &args,
                                            const std::vector<std::string> &under = {})
{
  std::vector<std::string> argv = under;
  argv.push_back(QOVARN);
  std::istringstream words(args);
  for (std::string w; words >> w;)
    argv.push_back(w);
  return argv;
}

/* qovarn with args in a width x height pane in dir, which is also its HOME. */
class QovarnPane : public TmuxScreen {
public:
  QovarnPane(const TempDir &dir, const std::string &args, int width = 80, int height = 24,
             const std::vector<std::string> &under = {})
      : TmuxScreen(qovarn_argv(args, under), {.dir = dir.path(), .width = width, .height = height})
  {
  }
};

/* True once the screen shows the map's border rows. */
inline bool shows_map(const Screen &s)
{
  const std::string border(80, '-');
  return s.size() > 21 && s[1] == border && s[21] == border;
}

#endif /* QOVARN_TERMINAL_H */
