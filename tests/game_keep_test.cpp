/*
 * What the game program keeps of a player's games. A game saved part way
 * (with S, or by a signal that ends it) resumes as the same game: the same screen, and
 * after the same further keys the same screen as a twin that never
 * stopped. The saved game goes when its game ends; while it waits, options
 * that would start another game are refused, and a damaged one is refused
 * and kept. Every game that ends adds a line to the scores file, with the
 * table printed once the terminal is given back.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "draw_dungeon.h"
#include "game_rules.h"
#include "generator.h"
#include "keys.h"
#include "map_memory.h"
#include "qovarn_terminal.h"
#include "run_program.h"
#include "save_file.h"
#include "saved_game.h"
#include "seed_search.h"
#include "temp_dir.h"
#include "tmux_screen.h"

namespace {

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
  QovarnPane t(dir, "--seed " + std::to_string(seed) + " --monsters 1");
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
  return first_seed([&](uint32_t seed) -> std::optional<uint32_t> {
           game_t g;
           EXPECT_TRUE(game_start(&g, seed, 1, false));
           for (int i = 0; i < rests && g.state == GAME_PLAYING; i++)
             game_command(&g, COMMAND_REST);
           const bool alive = g.state == GAME_PLAYING;
           game_end(&g);
           return alive ? std::optional<uint32_t>(seed) : std::nullopt;
         })
      .value_or(0);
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
  QovarnPane t(dir, "--seed " + std::to_string(seed) + " --monsters 1");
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
  QovarnPane t(dir, "--seed 1", 80, 24, {"env", "-u", "HOME"});
  EXPECT_EQ(t.wait_for_exit(), 1);
  EXPECT_EQ(t.error_output(), "Error: HOME is not set, so there is no saved game file\n");
  EXPECT_TRUE(t.settings_kept());

  const RunResult table = run_scores(std::nullopt);
  EXPECT_EQ(table.status, 1);
  EXPECT_EQ(table.err, "Error: HOME is not set, so there is no scores file\n");
  EXPECT_EQ(table.out, "");
}

/* ---- saved games ---- */

std::string save_file_of(const TempDir &dir)
{
  return dir.save_dir() + "/game";
}

/* The game program run without a terminal, in dir, its HOME. */
RunResult run_in(const TempDir &dir, const std::string &args)
{
  return run_program(qovarn_argv(args), environment({"HOME"}, {"HOME=" + dir.path()}), dir.path());
}

/* The screen that shows g of seed: the message, the map of d (the true
 * level, or what the player remembers of it), a blank row and the status
 * line. */
Screen expected_screen(const game_t *g, dungeon_t *d, uint32_t seed)
{
  Screen rows = {row_of(g->message)};
  for (int y = 0; y < MAP_HEIGHT; y++) {
    std::string row;
    for (int x = 0; x < MAP_WIDTH; x++)
      row += get_map_char(d, y, x);
    rows.push_back(row);
  }
  rows.push_back(row_of(""));
  std::string status =
      row_of("Depth " + std::to_string(g->depth) + "  Turn " + std::to_string(g->player_turns) +
             "  Monsters " + std::to_string(g->monsters_alive));
  const std::string right = "Seed " + std::to_string(seed);
  rows.push_back(status.replace(status.size() - right.size(), right.size(), right));
  return rows;
}

/* Keys that move the player about and rest, in two parts: before the save
 * and after it. */
const std::vector<std::string> FIRST_KEYS = {"h", "l", "j", "k", "y", ".", "n"};
const std::vector<std::string> LATER_KEYS = {"u", "b", ".", "l", "h", "j"};

/* A game of seed: its screen after the first keys and after the later ones
 * too, with the level saved in HOME when load is set, and all of it drawn
 * when reveal is. */
struct Twin {
  uint32_t seed = 0;
  Screen after_first, after_later;
};

/* The first seed whose game is still on after both parts of the keys and
 * whose player has moved in each. */
Twin twin_game(bool load, bool reveal, uint32_t monsters)
{
  return first_seed([&](uint32_t seed) -> std::optional<Twin> {
           game_t g;
           EXPECT_TRUE(game_start(&g, seed, monsters, load));
           map_memory_t seen;
           map_memory_init(&seen);
           EXPECT_TRUE(map_memory_update(&seen, &g.d));
           Twin t{.seed = seed, .after_first = {}, .after_later = {}};
           bool moved[2] = {false, false};
           for (int part = 0; part < 2 && g.state == GAME_PLAYING; part++) {
             for (const std::string &k : part == 0 ? FIRST_KEYS : LATER_KEYS) {
               const position_t before = g.pc.pos;
               game_command(&g, command_for_key(k[0]));
               EXPECT_TRUE(map_memory_update(&seen, &g.d));
               moved[part] |= before.x != g.pc.pos.x || before.y != g.pc.pos.y;
             }
             (part == 0 ? t.after_first : t.after_later) =
                 expected_screen(&g, reveal ? &g.d : &seen.d, seed);
           }
           const bool fits = g.state == GAME_PLAYING && moved[0] && moved[1] && g.levels == 1;
           map_memory_free(&seen);
           game_end(&g);
           return fits ? std::optional<Twin>(t) : std::nullopt;
         })
      .value_or(Twin{});
}

/* Plays the first keys; whether their screen came. */
::testing::AssertionResult play_first_keys(const QovarnPane &p, const Twin &twin)
{
  p.wait_for(shows_map);
  p.send_keys(FIRST_KEYS);
  return screen_is(p.wait_for(twin.after_first), twin.after_first);
}

/* A level saved in dir's HOME: the generator's level of seed. */
void save_level(const TempDir &dir, uint32_t seed)
{
  std::filesystem::create_directories(dir.save_dir());
  ScopedHome home(dir.path());
  dungeon_t d = {};
  srand(seed);
  gen_random_dungeon(&d);
  save_dungeon(&d);
  free_dungeon(&d);
}

TEST(SavedGames, AGameSavedAndResumedIsTheGameOfATwinThatNeverStopped)
{
  struct Row {
    const char *name;
    bool load;
    bool reveal;
    int sig;         /* the signal that saves the game and ends it; 0: S saves */
    const char *key; /* the key that sends it at the terminal; else it is sent with kill */
    bool asked;      /* the signal comes while the quit question waits for its answer */
    int then;        /* a signal sent straight after it, or 0 */
  } rows[] = {
      /* The player remembers what was seen before the save. */
      {"S on a generated level", false, false, 0, "", false, 0},
      /* The saved game keeps its level: the level's own save file may
       * hold another by the time the game resumes. */
      {"S on the saved level, which changes after", true, false, 0, "", false, 0},
      {"S on a game that reveals the level, resumed without saying so", false, true, 0, "", false,
       0},
      /* Each signal that ends the game saves it first; the program then
       * ends as killed by it. */
      {"a hangup", false, false, SIGHUP, "", false, 0},
      {"Ctrl-C", false, false, SIGINT, "C-c", false, 0},
      {"Ctrl-\\ on the saved level", true, false, SIGQUIT, "C-\\", false, 0},
      /* Two at once, as a terminal that closes may send them: the first
       * saves the game and ends it, and the second cannot cut the save
       * short. (Of two pending at once, SIGHUP is taken first.) */
      {"SIGHUP and a SIGTERM straight after", false, false, SIGHUP, "", false, SIGTERM},
      {"SIGTERM", false, false, SIGTERM, "", false, 0},
      {"SIGTERM at the quit question", false, false, SIGTERM, "", true, 0},
  };
  constexpr uint32_t MONSTERS = 4;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TempDir twin_dir, dir;
    const std::string args = "--monsters " + std::to_string(MONSTERS) + (r.load ? " --load" : "") +
                             (r.reveal ? " --reveal" : "");
    Twin twin;
    if (r.load) {
      save_level(twin_dir, 99);
      save_level(dir, 99);
      ScopedHome home(dir.path());
      twin = twin_game(true, r.reveal, MONSTERS);
    } else {
      twin = twin_game(false, r.reveal, MONSTERS);
    }
    ASSERT_NE(twin.seed, 0u) << "no seed keeps its game on through the keys";
    const std::string game = "--seed " + std::to_string(twin.seed) + " " + args;

    /* The twin plays every key in one sitting. */
    const Screen &first = twin.after_first;
    const Screen &later = twin.after_later;
    {
      QovarnPane t(twin_dir, game);
      ASSERT_TRUE(play_first_keys(t, twin));
      t.send_keys(LATER_KEYS);
      ASSERT_TRUE(screen_is(t.wait_for(later), later));
    }

    {
      QovarnPane t(dir, game);
      ASSERT_TRUE(play_first_keys(t, twin));
      if (r.asked) {
        const std::string question = row_of("Really quit? y quits, any other key goes back.");
        t.send_keys({"Q"});
        ASSERT_EQ(t.wait_for([&](const Screen &now) { return now[0] == question; })[0], question);
      }
      if (*r.key)
        t.send_keys({r.key});
      else if (r.sig != 0)
        t.send_signal(r.sig);
      else
        t.send_keys({"S"});
      if (r.then != 0)
        t.send_signal(r.then);
      EXPECT_EQ(t.wait_for_exit(), r.sig == 0 ? 0 : 128 + r.sig) << t.error_output();
      /* The shell around the game may say which signal ended it. */
      EXPECT_EQ(t.error_output().find("Error"), std::string::npos) << t.error_output();
      EXPECT_TRUE(t.settings_kept());
      EXPECT_TRUE(t.cursor_visible());
      EXPECT_FALSE(t.alternate_screen());
      /* Nobody is left to read where the game went after a hangup. */
      const Screen s = t.wait_for([](const Screen &now) { return !shows_map(now); });
      EXPECT_EQ(rows_starting(s, "The game is saved in " + save_file_of(dir)).size(),
                r.sig == SIGHUP ? 0u : 1u)
          << show(s);
    }
    ASSERT_TRUE(std::filesystem::exists(save_file_of(dir)));
    EXPECT_FALSE(std::filesystem::exists(scores_file(dir))) << "a saved game has not ended";
    if (r.load)
      save_level(dir, 100);

    QovarnPane t(dir, "");
    EXPECT_TRUE(screen_is(t.wait_for(first), first)) << "the screen it was saved on";
    t.send_keys(LATER_KEYS);
    EXPECT_TRUE(screen_is(t.wait_for(later), later)) << "the twin's screen after the same keys";
    t.send_keys({"Q", "y"});
    EXPECT_EQ(t.wait_for_exit(), 0) << t.error_output();
    EXPECT_FALSE(std::filesystem::exists(save_file_of(dir))) << "its game is over";
    const std::vector<std::string> lines = lines_of(scores_file(dir));
    ASSERT_EQ(lines.size(), 1u) << "one game, one line";
    EXPECT_NE(lines[0].find(" seed " + std::to_string(twin.seed) + " quit "), std::string::npos)
        << lines[0];
  }
}

TEST(SavedGames, WhileOneWaitsOptionsThatStartAnotherGameAreRefused)
{
  TempDir dir;
  {
    QovarnPane t(dir, "--seed 7 --monsters 2");
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    t.send_keys({".", "S"});
    ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
  }
  const std::string saved = read_text(save_file_of(dir));
  ASSERT_FALSE(saved.empty());
  for (const char *args :
       {"--seed 3", "--monsters 2", "--load", "--save", "--record r.txt", "--replay r.txt"}) {
    SCOPED_TRACE(args);
    const RunResult run = run_in(dir, args);
    const std::string option = std::string(args).substr(0, std::string(args).find(' '));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: a saved game waits in " + save_file_of(dir) + ", so " + option +
                           " cannot start another: run qovarn alone to resume it, or qovarn "
                           "--discard to remove it\n");
    EXPECT_EQ(read_text(save_file_of(dir)), saved);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/r.txt"));

  /* What starts no game works as ever; --discard removes the saved game. */
  EXPECT_EQ(run_in(dir, "--scores").status, 0);
  const RunResult discard = run_in(dir, "--discard");
  EXPECT_EQ(discard.status, 0);
  EXPECT_EQ(discard.out, "The saved game " + save_file_of(dir) + " is removed.\n");
  EXPECT_FALSE(std::filesystem::exists(save_file_of(dir)));
  const RunResult again = run_in(dir, "--discard");
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "Error: there is no saved game in " + save_file_of(dir) + "\n");
}

TEST(SavedGames, ADamagedSaveIsRefusedAndKept)
{
  /* Keys that play a game to its end make no saved game: someone made it. */
  const std::string ended = first_seed([](uint32_t seed) -> std::optional<std::string> {
                              game_t g;
                              EXPECT_TRUE(game_start(&g, seed, 6, false));
                              saved_game_t save;
                              EXPECT_TRUE(saved_game_begin(&save, seed, 6, nullptr));
                              for (int i = 0; i < 30 && g.state == GAME_PLAYING; i++) {
                                game_command(&g, COMMAND_REST);
                                EXPECT_TRUE(saved_game_add_key(&save, '.'));
                              }
                              std::string text;
                              if (g.state == GAME_LOST) {
                                TempDir scratch;
                                char error[256];
                                EXPECT_TRUE(saved_game_write((scratch.path() + "/game").c_str(),
                                                             &save, error, sizeof error));
                                text = read_text(scratch.path() + "/game");
                              }
                              saved_game_free(&save);
                              game_end(&g);
                              return text.empty() ? std::nullopt : std::optional<std::string>(text);
                            }).value_or("");
  ASSERT_FALSE(ended.empty()) << "no seed loses within 30 rests";

  struct Row {
    const char *name;
    std::string text;
    std::string error; /* after "Error: the saved game PATH is damaged" */
  } rows[] = {
      {"not a saved game", "hello\n", " at line 1: expected the header \"qovarn-saved-game 1\""},
      {"its keys end its game", ended, ": its keys play its game to the end"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    std::filesystem::create_directory(dir.save_dir());
    write_text(save_file_of(dir), r.text);
    QovarnPane t(dir, "");
    EXPECT_EQ(t.wait_for_exit(), 1);
    EXPECT_EQ(t.error_output(), "Error: the saved game " + save_file_of(dir) + " is damaged" +
                                    r.error + "; qovarn --discard removes it\n");
    EXPECT_TRUE(t.settings_kept());
    EXPECT_FALSE(t.alternate_screen()) << "refused before the screen";
    EXPECT_EQ(read_text(save_file_of(dir)), r.text);
  }
}

TEST(SavedGames, AFailedSaveKeepsTheGameGoingAndTheSaveBefore)
{
  constexpr int RESTS = 80;
  const uint32_t seed = seed_surviving(RESTS + 1);
  ASSERT_NE(seed, 0u);
  TempDir dir;
  {
    QovarnPane t(dir, "--seed " + std::to_string(seed) + " --monsters 1");
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    t.send_keys({".", "S"});
    ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
  }
  const std::string before = read_text(save_file_of(dir));
  /* Under a file-size limit of 512 bytes, with its signal ignored, the
   * saved game outgrows what may be written after enough rests. */
  std::vector<std::string> rests(RESTS, ".");
  rests.push_back("S");
  QovarnPane t(dir, "", 80, 24, {"sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$@\"", "sh"});
  ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
  t.send_keys(rests);
  const std::string why = "Cannot save the game: " + std::string(strerror(EFBIG)) + ".";
  const Screen s = t.wait_for([&](const Screen &now) { return now[0] == row_of(why); });
  EXPECT_EQ(s[0], row_of(why)) << show(s);
  EXPECT_TRUE(shows_map(s)) << "the game goes on";
  EXPECT_EQ(read_text(save_file_of(dir)), before);
  /* A signal's save fails the same way, and says so once the terminal is
   * given back. */
  t.send_signal(SIGTERM);
  EXPECT_EQ(t.wait_for_exit(), 128 + SIGTERM);
  EXPECT_NE(t.error_output().find("Error: Cannot save the game in " + save_file_of(dir) + ": " +
                                  strerror(EFBIG) + "\n"),
            std::string::npos)
      << t.error_output();
  EXPECT_EQ(read_text(save_file_of(dir)), before) << "the save before is kept";
}

} // namespace
