/*
 * What the game program keeps of a player's games: the scores file, which
 * every game that ends adds a line to, with the table printed once the
 * terminal is given back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game_rules.h"
#include "run_program.h"
#include "temp_dir.h"
#include "tmux_screen.h"

namespace {

const std::string QOVARN = std::string(QOVARN_BIN_DIR) + "/qovarn";

std::vector<std::string> qovarn_argv(const std::string &args,
                                     const std::vector<std::string> &under = {})
{
  std::vector<std::string> argv = under;
  argv.push_back(QOVARN);
  std::istringstream words(args);
  for (std::string w; words >> w;)
    argv.push_back(w);
  return argv;
}

/* qovarn with args in an 80 x 24 tmux pane of its own, in dir, its HOME.
 * When the program ends, tmux scrolls the pane up a row to say so, so a
 * blank row goes first, for the program's last words to stay in view. */
class Pane : public TmuxScreen {
public:
  Pane(const TempDir &dir, const std::string &args, std::vector<std::string> under = {})
      : TmuxScreen(qovarn_argv(args, with_blank_row(under)), {.dir = dir.path()})
  {
  }

private:
  static std::vector<std::string> with_blank_row(std::vector<std::string> under)
  {
    under.insert(under.begin(), {"sh", "-c", "echo; exec \"$@\"", "sh"});
    return under;
  }
};

bool shows_map(const Screen &s)
{
  return s.size() > 21 && s[1] == std::string(MAP_WIDTH, '-') &&
         s[21] == std::string(MAP_WIDTH, '-');
}

/* The rows of the screen that begin with text. */
std::vector<std::string> rows_starting(const Screen &s, const std::string &text)
{
  std::vector<std::string> rows;
  for (const std::string &row : s) {
    if (row.compare(0, text.size(), text) == 0)
      rows.push_back(row);
  }
  return rows;
}

std::string scores_file(const TempDir &dir)
{
  return dir.save_dir() + "/scores";
}

/* The lines of a file, without their newlines. */
std::vector<std::string> lines_of(const std::string &path)
{
  std::vector<std::string> lines;
  std::istringstream in(read_text(path));
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

/* Plays seed with n rests and a quit (answered yes); the terminal once it
 * is given back. */
Screen quit_after_rests(const TempDir &dir, uint32_t seed, int rests)
{
  Pane t(dir, "--seed " + std::to_string(seed) + " --monsters 1");
  EXPECT_TRUE(shows_map(t.wait_for(shows_map)));
  std::vector<std::string> keys(static_cast<size_t>(rests), ".");
  keys.insert(keys.end(), {"Q", "y"});
  t.send_keys(keys);
  EXPECT_EQ(t.wait_for_exit(), 0) << t.error_output();
  EXPECT_TRUE(t.settings_kept());
  EXPECT_EQ(t.error_output(), "");
  return t.capture();
}

/* A seed whose lone monster leaves the player alive through rests. */
uint32_t seed_surviving(int rests)
{
  for (uint32_t seed = 1; seed < 300; seed++) {
    game_t g;
    EXPECT_TRUE(game_start(&g, seed, 1, false));
    for (int i = 0; i < rests && g.state == GAME_PLAYING; i++)
      game_command(&g, COMMAND_REST);
    const bool alive = g.state == GAME_PLAYING;
    game_end(&g);
    if (alive)
      return seed;
  }
  return 0;
}

RunResult run_scores(const std::optional<std::string> &home)
{
  return run_program(qovarn_argv("--scores"), environment_with_home(home));
}

TEST(Scores, EveryEndedGameAddsItsLineAndTheTableMarksIt)
{
  const uint32_t seed = seed_surviving(3);
  ASSERT_NE(seed, 0u);
  TempDir dir;
  EXPECT_EQ(run_scores(dir.path()).out, "No game has ended yet.\n");

  Screen s = quit_after_rests(dir, seed, 3);
  const std::string tail = " seed " + std::to_string(seed) + " quit kills 0 turns 3 depth 1";
  std::vector<std::string> lines = lines_of(scores_file(dir));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail);
  EXPECT_EQ(rows_starting(s, "The best 1 of 1 game (> marks this one):").size(), 1u) << show(s);
  std::vector<std::string> marked = rows_starting(s, ">    1  ");
  ASSERT_EQ(marked.size(), 1u) << show(s);
  EXPECT_NE(marked[0].find("quit         0       3      1  " + std::to_string(seed)),
            std::string::npos)
      << marked[0];

  /* A second game with fewer turns ranks above the first and is the one marked. */
  s = quit_after_rests(dir, seed, 1);
  lines = lines_of(scores_file(dir));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(rows_starting(s, "The best 2 of 2 games (> marks this one):").size(), 1u) << show(s);
  marked = rows_starting(s, ">");
  ASSERT_EQ(marked.size(), 1u) << show(s);
  EXPECT_EQ(marked[0].substr(0, 8), ">    1  ");
  EXPECT_NE(marked[0].find("quit         0       1"), std::string::npos) << marked[0];

  /* --scores prints the same table, nothing marked, and plays no game. */
  const RunResult table = run_scores(dir.path());
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(table.err, "");
  EXPECT_EQ(table.out.find("The best 2 of 2 games:\n"), 0u) << table.out;
  EXPECT_EQ(table.out.find('>'), std::string::npos) << table.out;
  EXPECT_EQ(lines_of(scores_file(dir)).size(), 2u);
}

TEST(Scores, ADamagedLineIsSkippedWithAWarningAndTheGameStillCounts)
{
  const uint32_t seed = seed_surviving(1);
  TempDir dir;
  std::filesystem::create_directory(dir.save_dir());
  write_text(scores_file(dir), "2025-03-04T21:07:42+0100 seed 9 won kills 1 turns 5 depth 1\n"
                               "this line is damaged\n");
  Pane t(dir, "--seed " + std::to_string(seed) + " --monsters 1");
  ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
  t.send_keys({"Q", "y"});
  EXPECT_EQ(t.wait_for_exit(), 0);
  EXPECT_EQ(t.error_output(), "Warning: " + scores_file(dir) +
                                  " has 1 damaged line (the first is line 2), skipped\n");
  const Screen s = t.capture();
  EXPECT_EQ(rows_starting(s, "The best 2 of 2 games").size(), 1u) << show(s);
  EXPECT_EQ(rows_starting(s, ">    2  ").size(), 1u) << show(s);
  EXPECT_EQ(lines_of(scores_file(dir)).size(), 3u) << "the damaged line is kept";

  const RunResult table = run_scores(dir.path());
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(table.err, t.error_output());
}

TEST(Scores, WithoutHomeNoGameStartsAndNoTableIsRead)
{
  TempDir dir;
  Pane t(dir, "--seed 1", {"env", "-u", "HOME"});
  EXPECT_EQ(t.wait_for_exit(), 1);
  EXPECT_EQ(t.error_output(), "Error: HOME is not set, so there is no scores file\n");
  EXPECT_TRUE(t.settings_kept());

  const RunResult table = run_scores(std::nullopt);
  EXPECT_EQ(table.status, 1);
  EXPECT_EQ(table.err, "Error: HOME is not set, so there is no scores file\n");
  EXPECT_EQ(table.out, "");
}

} // namespace
