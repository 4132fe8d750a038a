/*
 * What the game program keeps of a player's games. A game saved part way
 * (with S, or by a signal that ends it) resumes as the same game: the same screen, and
 * after the same further keys the same screen as a twin that never
 * stopped. The saved game goes when its game ends; while it waits, options
 * that would start another game are refused, and a damaged one is refused
 * and kept. Every game that ends adds a line to the scores file, with the
 * table printed once the terminal is given back. Two games on one HOME
 * never take each other's saved game, and one saved game is played in one
 * terminal at a time; what cannot hold a game stops it before play.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "draw_dungeon.h"
#include "game_level.h"
#include "game_rules.h"
#include "game_snapshot.h"
#include "generator.h"
#include "keys.h"
#include "map_memory.h"
#include "message_log.h"
#include "qovarn_terminal.h"
#include "run_program.h"
#include "save_file.h"
#include "saved_game.h"
#include "scores.h"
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
Screen quit_after_rests(const TempDir &dir, uint32_t seed, int rests, const std::string &extra = "")
{
  QovarnPane t(dir, "--seed " + std::to_string(seed) + " --monsters 1" + extra);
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
  const std::string tail = " seed " + std::to_string(seed) +
                           " quit kills 0 turns 3 depth 1 monsters 1 placed 1 reveal no";
  std::vector<std::string> lines = lines_of(scores_file(dir));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail);
  EXPECT_EQ(rows_starting(s, "You quit: 0 kills in 3 turns, at depth 1.").size(), 1u) << show(s);
  EXPECT_EQ(rows_starting(s, "The best 1 of 1 game (> marks this one):").size(), 1u) << show(s);
  std::vector<std::string> marked = rows_starting(s, ">    1  ");
  ASSERT_EQ(marked.size(), 1u) << show(s);
  EXPECT_NE(marked[0].find("quit         0       1       3      1  " + std::to_string(seed)),
            std::string::npos)
      << marked[0];

  /* A second game with fewer turns would rank above the first, but it
   * drew the whole level: it ranks below, and its line says why. */
  s = quit_after_rests(dir, seed, 1, " --reveal");
  lines = lines_of(scores_file(dir));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(lines[1].size() - 10), "reveal yes") << lines[1];
  EXPECT_EQ(rows_starting(s, "The best 2 of 2 games (> marks this one):").size(), 1u) << show(s);
  marked = rows_starting(s, ">");
  ASSERT_EQ(marked.size(), 1u) << show(s);
  EXPECT_EQ(marked[0].substr(0, 8), ">    2  ");
  EXPECT_NE(marked[0].find("0*  "), std::string::npos) << marked[0];
  EXPECT_EQ(rows_starting(s, "* played with --reveal").size(), 1u) << show(s);

  /* --scores prints the same table, nothing marked, and plays no game. */
  const RunResult table = run_scores(dir.path());
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(table.err, "");
  EXPECT_EQ(table.out.find("The best 2 of 2 games:\n"), 0u) << table.out;
  EXPECT_EQ(table.out.find('>'), std::string::npos) << table.out;
  EXPECT_EQ(lines_of(scores_file(dir)).size(), 2u);
}

TEST(Scores, AGameSavedAndResumedScoresTheMonstersItsLevelHeld)
{
  /* The resumed game starts from its saved state, not from its keys: the
   * line must still name the monsters of its level. */
  const uint32_t seed = seed_surviving(3);
  ASSERT_NE(seed, 0u);
  TempDir dir;
  {
    QovarnPane t(dir, "--seed " + std::to_string(seed) + " --monsters 1");
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    t.send_keys({".", "S"});
    ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
  }
  {
    QovarnPane t(dir, "");
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    t.send_keys({"Q", "y"});
    ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
  }
  const std::vector<std::string> lines = lines_of(scores_file(dir));
  ASSERT_EQ(lines.size(), 1u);
  const std::string tail = " seed " + std::to_string(seed) +
                           " quit kills 0 turns 1 depth 1 monsters 1 placed 1 reveal no";
  ASSERT_GE(lines[0].size(), tail.size());
  EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail);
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
  Screen rows = {row_of(told(*g).text)};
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
           bool disturbed = false; /* keys sent in one go would be dropped after it */
           for (int part = 0; part < 2 && g.state == GAME_PLAYING; part++) {
             for (const std::string &k : part == 0 ? FIRST_KEYS : LATER_KEYS) {
               const position_t before = g.pc.pos;
               game_command(&g, command_for_key(k[0]));
               EXPECT_TRUE(map_memory_update(&seen, &g.d));
               moved[part] |= before.x != g.pc.pos.x || before.y != g.pc.pos.y;
               disturbed = disturbed || g.disturbed;
             }
             (part == 0 ? t.after_first : t.after_later) =
                 expected_screen(&g, reveal ? &g.d : &seen.d, seed);
           }
           const bool fits =
               g.state == GAME_PLAYING && moved[0] && moved[1] && g.levels == 1 && !disturbed;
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

/* A signal while a long command plays (a long rest among hundreds of
 * monsters) ends the game at once, saved as it was after its last whole
 * key, before the one under way when that was cut short: --check, which
 * plays the saved keys through, finds the state they lead to. */
TEST(SavedGames, ASignalDuringALongCommandSavesTheGameAsItStoodAndEnds)
{
  TempDir dir;
  {
    QovarnPane t(dir, "--seed 5 --monsters 1000");
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    t.send_keys({"R"});
    t.send_signal(SIGTERM);
    EXPECT_EQ(t.wait_for_exit(), 128 + SIGTERM) << t.error_output();
    EXPECT_TRUE(t.settings_kept());
  }
  ASSERT_TRUE(std::filesystem::exists(save_file_of(dir)));
  QovarnPane t(dir, "--check");
  ASSERT_TRUE(shows_map(t.wait_for(shows_map))) << t.error_output();
  t.send_keys({"Q", "y"});
  EXPECT_EQ(t.wait_for_exit(), 0) << t.error_output();
}

/* A game resumed with as many keys as a saved game holds says so before
 * anything is typed: S saves it then, and once a key more is played it
 * says that the game can no longer be saved, as S then finds. */
TEST(SavedGames, AGameAtTheKeysLimitIsToldBeforeItCannotBeSaved)
{
  TempDir dir;
  {
    game_t g;
    ASSERT_TRUE(game_start(&g, 5, 3, false));
    saved_game_t s;
    ASSERT_TRUE(saved_game_begin(&s, RULES_LATEST, 5, 3, nullptr));
    for (uint32_t i = 0; i < RECORDING_KEYS_MAX; i++)
      ASSERT_TRUE(saved_game_add_key(&s, 'x'));
    map_memory_t memory;
    map_memory_init(&memory);
    message_log_t log = {};
    message_log_add(&log, told(g).text);
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    ASSERT_TRUE(game_snapshot_write(f, &g, &memory, &log, told(g).text, false));
    fclose(f);
    saved_game_set_state(&s, text, size);
    char error[256] = "";
    ASSERT_TRUE(saved_game_write(save_file_of(dir).c_str(), &s, error, sizeof error)) << error;
    saved_game_free(&s);
    map_memory_free(&memory);
    game_end(&g);
  }
  const auto says = [](const std::string &text) {
    return [text](const Screen &now) { return now[0].find(text) != std::string::npos; };
  };
  for (bool key_more : {false, true}) {
    SCOPED_TRACE(key_more ? "a key more" : "at once");
    QovarnPane t(dir, "");
    const std::string full = "This saved game is full: S saves it again only before the next key.";
    EXPECT_TRUE(says(full)(t.wait_for(says(full))));
    if (!key_more) {
      t.send_keys({"S"});
      EXPECT_EQ(t.wait_for_exit(), 0) << t.error_output();
      continue;
    }
    t.send_keys({"."});
    const std::string lost = "it can no longer be saved.";
    EXPECT_TRUE(says(lost)(t.wait_for(says(lost))));
    t.send_keys({"S"});
    const std::string refused = "Cannot save the game: it holds more keys than a saved game can.";
    EXPECT_TRUE(says(refused)(t.wait_for(says(refused))));
    t.send_keys({"Q", "y"});
    EXPECT_EQ(t.wait_for_exit(), 0) << t.error_output();
  }
}

/* A terminal that nobody reads any more holds the game up in a write:
 * a signal then still saves the game, within a second, and ends it. */
TEST(SavedGames, ATerminalThatTakesNoOutputKeepsNoSignalFromSavingTheGame)
{
  TempDir dir;
  int fd = -1;
  const winsize size = {.ws_row = 24, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
  const pid_t pid = forkpty(&fd, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("HOME", dir.path().c_str(), 1);
    setenv("TERM", "xterm", 1);
    execl(QOVARN.c_str(), QOVARN.c_str(), "--seed", "7", "--monsters", "3", nullptr);
    _exit(127);
  }
  /* Read until the game is drawn, then no more, while keys that draw a
   * screen each (the help, and back) fill what the terminal holds. */
  std::string shown;
  char buffer[4096];
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (shown.find("Depth") == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd in = {.fd = fd, .events = POLLIN, .revents = 0};
    if (poll(&in, 1, 100) > 0) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0)
        break;
      shown.append(buffer, static_cast<size_t>(n));
    }
  }
  ASSERT_NE(shown.find("Depth"), std::string::npos) << "the game never came up";
  for (int i = 0; i < 200; i++) {
    ASSERT_EQ(write(fd, i % 2 ? " " : "?", 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(pid, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(fd);
  EXPECT_EQ(ended, pid) << "the game did not end";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(std::filesystem::exists(save_file_of(dir))) << "the game was not saved";
}

/* A game deep down: seed's game walked to the down staircases, resting
 * between runs, until it stands at depth 3 with rock dug (or worn) on the
 * level, a few keys on. Its keys, and its screens after the
 * first `first` keys and after all of them. */
struct DeepGame {
  uint32_t seed = 0;
  uint32_t monsters = 6;
  std::vector<std::string> keys;
  size_t first = 0;
  Screen after_first, after_all;
  /* After these many keys a monster came into view, and the game drops
   * what was typed ahead: the screen there is waited for. */
  std::vector<std::pair<size_t, Screen>> disturbed;
};

/* Sends keys [from, to) of deep to p, waiting at each disturbance for its
 * screen, so that no key is typed ahead of it; whether each came. */
::testing::AssertionResult send_deep_keys(const QovarnPane &p, const DeepGame &deep, size_t from,
                                          size_t to)
{
  size_t at = from;
  for (const auto &[after, screen] : deep.disturbed) {
    if (after <= at || after > to)
      continue;
    p.send_keys(std::vector<std::string>(deep.keys.begin() + at, deep.keys.begin() + after));
    if (!screen_is(p.wait_for(screen), screen))
      return ::testing::AssertionFailure() << "no screen after key " << after;
    at = after;
  }
  p.send_keys(std::vector<std::string>(deep.keys.begin() + at, deep.keys.begin() + to));
  return ::testing::AssertionSuccess();
}

DeepGame deep_game()
{
  constexpr size_t MOST = 400;
  constexpr size_t LATER = 6;
  DeepGame deep;
  for (uint32_t seed = 1; seed < 400; seed++) {
    game_t g;
    EXPECT_TRUE(game_start(&g, seed, deep.monsters, false));
    map_memory_t seen;
    map_memory_init(&seen);
    EXPECT_TRUE(map_memory_update(&seen, &g.d));
    uint32_t level = g.levels;
    uint8_t begun[MAP_HEIGHT][MAP_WIDTH];
    memcpy(begun, g.d.hardness, sizeof begun);
    std::vector<std::string> keys;
    size_t first = 0;
    Screen after_first;
    std::vector<std::pair<size_t, Screen>> disturbed;
    for (size_t i = 0; i < MOST && g.state == GAME_PLAYING && (first == 0 || keys.size() < first + LATER);
         i++) {
      /* Once deep enough it rests, for the tunnellers to come. */
      const int k = g.depth >= 3 || i % 10 < 3 ? '.' : key_toward_stairs(g);
      keys.push_back(std::string(1, static_cast<char>(k)));
      game_command(&g, command_for_key(k));
      if (g.levels != level) {
        map_memory_free(&seen);
        map_memory_init(&seen);
        memcpy(begun, g.d.hardness, sizeof begun);
        level = g.levels;
      }
      EXPECT_TRUE(map_memory_update(&seen, &g.d));
      if (g.disturbed)
        disturbed.emplace_back(keys.size(), expected_screen(&g, &seen.d, seed));
      bool dug = false;
      for (int y = 0; y < MAP_HEIGHT; y++)
        for (int x = 0; x < MAP_WIDTH; x++)
          dug |= g.d.hardness[y][x] < begun[y][x];
      if (first == 0 && g.depth == 3 && dug) {
        first = keys.size();
        after_first = expected_screen(&g, &seen.d, seed);
      }
    }
    const bool found = g.state == GAME_PLAYING && first != 0 && keys.size() == first + LATER;
    if (found) {
      deep.seed = seed;
      deep.keys = keys;
      deep.first = first;
      deep.after_first = after_first;
      deep.after_all = expected_screen(&g, &seen.d, seed);
      deep.disturbed = disturbed;
    }
    map_memory_free(&seen);
    game_end(&g);
    if (found)
      return deep;
  }
  return deep;
}

/* The saved game's text without its state, as a saved game of version 1. */
std::string without_state(const std::string &text)
{
  const size_t at = text.find("\nstate ");
  if (at == std::string::npos)
    return text;
  const size_t bytes = std::stoul(text.substr(at + 7));
  const size_t body = text.find('\n', at + 1) + 1;
  std::string old = text.substr(0, at + 1) + text.substr(body + bytes);
  return old.replace(0, strlen("qovarn-saved-game 2"), "qovarn-saved-game 1");
}

TEST(SavedGames, AGameDeepDownWithRockDugResumesAsItsTwinHoweverItIsTakenUp)
{
  const DeepGame deep = deep_game();
  ASSERT_NE(deep.seed, 0u) << "no game reaches depth 3 with rock dug";
  const std::string game =
      "--seed " + std::to_string(deep.seed) + " --monsters " + std::to_string(deep.monsters);
  {
    TempDir twin_dir;
    QovarnPane twin(twin_dir, game);
    twin.wait_for(shows_map);
    ASSERT_TRUE(send_deep_keys(twin, deep, 0, deep.keys.size()));
    ASSERT_TRUE(screen_is(twin.wait_for(deep.after_all), deep.after_all)) << "the twin";
  }
  TempDir dir;
  {
    QovarnPane t(dir, game);
    t.wait_for(shows_map);
    ASSERT_TRUE(send_deep_keys(t, deep, 0, deep.first));
    ASSERT_TRUE(screen_is(t.wait_for(deep.after_first), deep.after_first));
    t.send_keys({"S"});
    ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
  }
  const std::string saved = read_text(save_file_of(dir));
  /* From its state at once, after its keys are checked against that state,
   * and the old way, by playing its keys through. */
  struct Row {
    const char *name;
    const char *args;
    std::string text;
  } rows[] = {
      {"from its state", "", saved},
      {"checked first", "--check", saved},
      {"a saved game of version 1, without a state", "", without_state(saved)},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    write_text(save_file_of(dir), r.text);
    QovarnPane t(dir, r.args);
    EXPECT_TRUE(screen_is(t.wait_for(deep.after_first), deep.after_first));
    EXPECT_TRUE(send_deep_keys(t, deep, deep.first, deep.keys.size()));
    EXPECT_TRUE(screen_is(t.wait_for(deep.after_all), deep.after_all));
    t.send_keys({"S"});
    EXPECT_EQ(t.wait_for_exit(), 0) << t.error_output();
    EXPECT_EQ(t.error_output(), "");
  }
}

/* The saved game's text with the state's line that begins with prefix
 * replaced by line, its size put right. */
std::string with_state_line(const std::string &text, const std::string &prefix,
                            const std::string &line)
{
  const size_t state = text.find("\nstate ");
  const size_t at = text.find("\n" + prefix, state + 1);
  if (state == std::string::npos || at == std::string::npos) {
    ADD_FAILURE() << "no state line begins with " << prefix;
    return text;
  }
  const size_t end = text.find('\n', at + 1);
  std::string out = text.substr(0, at + 1) + line + text.substr(end);
  const size_t size_at = state + 7;
  const size_t size_end = out.find('\n', size_at);
  const long size = std::stol(out.substr(size_at, size_end - size_at)) +
                    static_cast<long>(line.size()) - static_cast<long>(end - at - 1);
  return out.replace(size_at, size_end - size_at, std::to_string(size));
}

TEST(SavedGames, AStateItsKeysDoNotLeadToIsTakenAsItIsAndCaughtByCheck)
{
  TempDir dir;
  {
    QovarnPane t(dir, "--seed 7 --monsters 2");
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    t.send_keys({".", "S"});
    ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
  }
  const std::string edited =
      with_state_line(read_text(save_file_of(dir)), "message", "message Not what its keys said.");
  write_text(save_file_of(dir), edited);

  /* Alone, qovarn takes the state as it is: the keys are not played. */
  {
    QovarnPane t(dir, "");
    const std::string said = row_of("Not what its keys said.");
    EXPECT_EQ(t.wait_for([&](const Screen &s) { return s[0] == said; })[0], said);
    t.send_signal(SIGTERM);
    EXPECT_EQ(t.wait_for_exit(), 128 + SIGTERM);
  }
  /* The signal saved it again, as it stood. */
  const std::string kept = read_text(save_file_of(dir));
  const RunResult check = run_in(dir, "--check");
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err, "Error: the saved game " + save_file_of(dir) +
                           " is damaged: its keys lead to another game than its state (they "
                           "part at \"message\"); qovarn --discard removes it\n");
  EXPECT_EQ(read_text(save_file_of(dir)), kept) << "left in place";

  std::filesystem::remove(save_file_of(dir));
  const RunResult none = run_in(dir, "--check");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "Error: there is no saved game in " + save_file_of(dir) + " to check\n");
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
                              EXPECT_TRUE(saved_game_begin(&save, RULES_LATEST, seed, 6, nullptr));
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
      {"not a saved game", "hello\n", " at line 1: expected the header \"qovarn-saved-game 2\" (or version 1)"},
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
  /* Under a file-size limit of 512 bytes the saved game outgrows what may
   * be written after enough rests; the limit's signal, which would end the
   * game with the terminal raw, is ignored by the game itself. */
  std::vector<std::string> rests(RESTS, ".");
  rests.push_back("S");
  QovarnPane t(dir, "", 80, 24, {"sh", "-c", "ulimit -f 1; exec \"$@\"", "sh"});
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

/* ---- two games on one HOME ---- */

/* A saved game of seed, one rest in, written into dir's HOME as the game
 * writes it; its text. */
std::string write_saved_game(const TempDir &dir, uint32_t seed)
{
  std::filesystem::create_directories(dir.save_dir());
  saved_game_t save;
  EXPECT_TRUE(saved_game_begin(&save, RULES_LATEST, seed, 1, nullptr));
  EXPECT_TRUE(saved_game_add_key(&save, '.'));
  char error[256] = "";
  EXPECT_TRUE(saved_game_write(save_file_of(dir).c_str(), &save, error, sizeof error)) << error;
  saved_game_free(&save);
  return read_text(save_file_of(dir));
}

bool holds_seed(const std::string &saved, uint32_t seed)
{
  return saved.find("\nseed " + std::to_string(seed) + "\n") != std::string::npos;
}

/* Whether the status line says the game of seed is on the screen. */
bool shows_seed(const Screen &s, uint32_t seed)
{
  const std::string tail = "Seed " + std::to_string(seed);
  return shows_map(s) && s[23].find(tail) == s[23].size() - tail.size();
}

/* Ten sound lines: more than a file-size limit of 512 bytes allows. */
void fill_scores(const TempDir &dir)
{
  std::filesystem::create_directories(dir.save_dir());
  std::string lines;
  for (int i = 0; i < 10; i++)
    lines += "2025-03-04T21:07:42+0100 seed " + std::to_string(100 + i) +
             " won kills 1 turns 5 depth 1\n";
  write_text(scores_file(dir), lines);
}

/* Under a file-size limit of 512 bytes; the game ignores its signal. */
const std::vector<std::string> LIMIT_512 = {"sh", "-c", "ulimit -f 1; exec \"$@\"", "sh"};

TEST(SharedHome, OneGameNeverReplacesOrRemovesAnothersSavedGame)
{
  TempDir dir;
  /* Three games begin while no game is saved; the first saves. */
  QovarnPane first(dir, "--seed 5 --monsters 1");
  QovarnPane second(dir, "--seed 9 --monsters 1");
  QovarnPane third(dir, "--seed 11 --monsters 1");
  for (const QovarnPane *p : {&first, &second, &third})
    ASSERT_TRUE(shows_map(p->wait_for(shows_map)));
  first.send_keys({"S"});
  ASSERT_EQ(first.wait_for_exit(), 0) << first.error_output();
  const std::string saved = read_text(save_file_of(dir));
  ASSERT_TRUE(holds_seed(saved, 5)) << saved;

  /* The second's S is refused and its game goes on; quit, it keeps its
   * score and leaves the first game's save where it is. */
  second.send_keys({"S"});
  const std::string refused =
      row_of("Cannot save the game: another game is saved already. Q quits.");
  Screen s = second.wait_for([&](const Screen &now) { return now[0] == refused; });
  EXPECT_EQ(s[0], refused) << show(s);
  EXPECT_TRUE(shows_seed(s, 9)) << show(s);
  EXPECT_EQ(read_text(save_file_of(dir)), saved);
  second.send_keys({"Q", "y"});
  EXPECT_EQ(second.wait_for_exit(), 0) << second.error_output();
  EXPECT_EQ(read_text(save_file_of(dir)), saved) << "not the second game's to remove";
  std::vector<std::string> lines = lines_of(scores_file(dir));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" seed 9 quit "), std::string::npos) << lines[0];

  /* A signal cannot wait for the player: the third game is saved beside. */
  third.send_signal(SIGTERM);
  EXPECT_EQ(third.wait_for_exit(), 128 + SIGTERM);
  EXPECT_EQ(third.error_output().find("Error"), std::string::npos) << third.error_output();
  const std::string beside = save_file_of(dir) + ".1";
  EXPECT_TRUE(holds_seed(read_text(beside), 11));
  s = third.wait_for([](const Screen &now) { return !shows_map(now); });
  EXPECT_EQ(rows_starting(s, "The game is saved in " + beside + ", since").size(), 1u) << show(s);
  EXPECT_EQ(read_text(save_file_of(dir)), saved);

  /* The first game resumes, and its end removes its own saved game. */
  QovarnPane again(dir, "");
  EXPECT_TRUE(shows_seed(again.wait_for(shows_map), 5));
  again.send_keys({"Q", "y"});
  EXPECT_EQ(again.wait_for_exit(), 0) << again.error_output();
  EXPECT_FALSE(std::filesystem::exists(save_file_of(dir)));
  EXPECT_TRUE(holds_seed(read_text(beside), 11)) << "the third game is kept";
  EXPECT_EQ(lines_of(scores_file(dir)).size(), 2u);
}

TEST(SharedHome, ASavedGameIsPlayedInOneTerminalAtATime)
{
  const uint32_t seed = seed_surviving(2);
  TempDir dir;
  const std::string saved = write_saved_game(dir, seed);
  std::optional<QovarnPane> first;
  first.emplace(dir, "");
  ASSERT_TRUE(shows_seed(first->wait_for(shows_map), seed));

  char host[256] = "";
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const std::string head = "Error: the saved game " + save_file_of(dir) +
                           " is being played by another qovarn (terminal /dev/";
  const std::string tail =
      " on " + std::string(host) + "): go on with it there, or wait until it ends\n";
  for (const char *args : {"", "--discard"}) {
    SCOPED_TRACE(args);
    QovarnPane second(dir, args);
    EXPECT_EQ(second.wait_for_exit(), 1);
    const std::string err = second.error_output();
    EXPECT_EQ(err.substr(0, head.size()), head) << err;
    EXPECT_TRUE(err.size() > tail.size() && err.substr(err.size() - tail.size()) == tail) << err;
    EXPECT_TRUE(second.settings_kept());
    EXPECT_FALSE(second.alternate_screen()) << "refused before the screen";
    EXPECT_EQ(read_text(save_file_of(dir)), saved);
  }

  /* A game killed outright holds nothing: the next qovarn resumes it, and
   * once it is over there is nothing left to resume and score again. */
  first->send_signal(SIGKILL);
  EXPECT_EQ(first->wait_for_exit(), 128 + SIGKILL);
  first.reset();
  QovarnPane next(dir, "");
  ASSERT_TRUE(shows_seed(next.wait_for(shows_map), seed));
  next.send_keys({"Q", "y"});
  EXPECT_EQ(next.wait_for_exit(), 0) << next.error_output();
  EXPECT_FALSE(std::filesystem::exists(save_file_of(dir)));
  EXPECT_EQ(lines_of(scores_file(dir)).size(), 1u);
}

/* True when every line of the scores file is a sound one. */
bool scores_sound(const TempDir &dir)
{
  for (const std::string &line : lines_of(scores_file(dir))) {
    score_t s;
    if (!score_parse(line.c_str(), &s))
      return false;
  }
  return true;
}

TEST(SharedHome, TheScoreIsKeptBeforeTheSavedGameGoes)
{
  const uint32_t seed = seed_surviving(2);
  TempDir dir;
  const std::string saved = write_saved_game(dir, seed);
  /* Another qovarn reading the scores for long holds their lock: the game
   * that ends waits for it with its saved game still there, and a kill
   * there loses nothing. */
  const int scores = open(scores_file(dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(scores, 0);
  ASSERT_EQ(flock(scores, LOCK_SH), 0);
  {
    QovarnPane t(dir, "");
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    t.send_keys({"Q", "y"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(t.has_ended()) << "it waits for the lock";
    EXPECT_EQ(read_text(save_file_of(dir)), saved);
    t.send_signal(SIGKILL);
    EXPECT_EQ(t.wait_for_exit(), 128 + SIGKILL);
  }
  EXPECT_EQ(read_text(save_file_of(dir)), saved);
  EXPECT_EQ(read_text(scores_file(dir)), "");
  close(scores);

  /* Killed at any moment of its last steps, the game is kept: as its
   * saved game, whole, or as its score. A long scores file, read back
   * whole under the lock, draws those steps out. */
  std::string many;
  for (int i = 0; i < 20000; i++)
    many += "2025-03-04T21:07:42+0100 seed " + std::to_string(i) + " lost kills 0 turns 9 depth 1\n";
  write_text(scores_file(dir), many);
  for (int round = 0; round < 16; round++) {
    SCOPED_TRACE("kill " + std::to_string(2 * round) + " ms after the quit");
    write_text(save_file_of(dir), saved);
    const size_t scored = lines_of(scores_file(dir)).size();
    QovarnPane t(dir, "");
    ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
    t.send_keys({"Q", "y"});
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * round));
    try {
      t.send_signal(SIGKILL);
    } catch (const std::runtime_error &) {
      /* It ended first. */
    }
    t.wait_for_exit();
    const bool kept = std::filesystem::exists(save_file_of(dir));
    if (kept) {
      EXPECT_EQ(read_text(save_file_of(dir)), saved);
    }
    EXPECT_TRUE(kept || lines_of(scores_file(dir)).size() == scored + 1) << "the game is lost";
    EXPECT_TRUE(scores_sound(dir)) << read_text(scores_file(dir));
  }
}

TEST(SharedHome, WhatCannotHoldAGameStopsItBeforePlayWithOneErrorLine)
{
  /* Each run under a time limit: a FIFO or a device read would hang. */
  using Setup = std::function<void(const TempDir &)>;
  const Setup fifo_game = [](const TempDir &d) {
    std::filesystem::create_directories(d.save_dir());
    ASSERT_EQ(mkfifo(save_file_of(d).c_str(), 0600), 0);
  };
  const Setup folder_game = [](const TempDir &d) {
    std::filesystem::create_directories(save_file_of(d));
  };
  const Setup fifo_scores = [](const TempDir &d) {
    std::filesystem::create_directories(d.save_dir());
    ASSERT_EQ(mkfifo(scores_file(d).c_str(), 0600), 0);
  };
  const Setup zero_scores = [](const TempDir &d) {
    std::filesystem::create_directories(d.save_dir());
    std::filesystem::create_symlink("/dev/zero", scores_file(d));
  };
  const Setup folder_scores = [](const TempDir &d) {
    std::filesystem::create_directories(scores_file(d));
  };
  const Setup folder_scores_and_save = [](const TempDir &d) {
    write_saved_game(d, 3);
    std::filesystem::create_directories(scores_file(d));
  };
  const Setup file_for_folder = [](const TempDir &d) { write_text(d.save_dir(), "a file"); };
  const Setup home_file = [](const TempDir &d) { write_text(d.path() + "/home", "a file"); };
  const Setup nothing = [](const TempDir &) {};
  const std::string game_fifo = "Error: {HOME}/.qovarn/game is a FIFO, not a saved game: move it "
                                "away or remove it, and qovarn can save games there";
  const std::string game_folder = "Error: {HOME}/.qovarn/game is a directory, not a saved game: "
                                  "move it away or remove it, and qovarn can save games there";
  const std::string scores_is = "Error: the scores file {HOME}/.qovarn/scores is ";
  const std::string scores_tail = ", not a file: move it away or remove it";
  const std::string not_folder = "Error: {HOME}/.qovarn is not a directory: qovarn keeps its "
                                 "saved game and scores in it, so move it away or remove it";
  struct Row {
    const char *name;
    Setup setup;
    const char *args;
    std::string error; /* {HOME} stands for the test's directory */
    const char *home;  /* HOME under it, or null for itself */
  };
  const Row rows[] = {
      {"a FIFO for the saved game, resumed", fifo_game, "", game_fifo, nullptr},
      {"a FIFO for the saved game, a new game", fifo_game, "--seed 1", game_fifo, nullptr},
      {"a FIFO for the saved game, discarded", fifo_game, "--discard", game_fifo, nullptr},
      {"a folder for the saved game, a new game", folder_game, "--seed 1", game_folder, nullptr},
      {"a folder for the saved game, discarded", folder_game, "--discard", game_folder, nullptr},
      {"a FIFO for the scores, a game", fifo_scores, "--seed 1",
       scores_is + "a FIFO" + scores_tail, nullptr},
      {"a FIFO for the scores, the table", fifo_scores, "--scores",
       scores_is + "a FIFO" + scores_tail, nullptr},
      {"the scores a link to /dev/zero, the table", zero_scores, "--scores",
       scores_is + "a device" + scores_tail, nullptr},
      {"the scores a link to /dev/zero, a game", zero_scores, "--seed 1",
       scores_is + "a device" + scores_tail, nullptr},
      {"scores that cannot be written, a game", folder_scores, "--seed 1",
       scores_is + "a directory" + scores_tail, nullptr},
      {"scores that cannot be written, a saved game", folder_scores_and_save, "",
       scores_is + "a directory" + scores_tail, nullptr},
      {"a file for the folder, a new game", file_for_folder, "--seed 1", not_folder, nullptr},
      {"a file for the folder, resumed", file_for_folder, "", not_folder, nullptr},
      {"a file for the folder, discarded", file_for_folder, "--discard", not_folder, nullptr},
      {"a HOME that is missing", nothing, "--seed 1",
       "Error: HOME is {HOME}/none, which does not exist: qovarn keeps its saved game and scores "
       "there",
       "/none"},
      {"a HOME that is a file", home_file, "",
       "Error: HOME is {HOME}/home, which is not a directory: qovarn keeps its saved game and "
       "scores there",
       "/home"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    r.setup(dir);
    /* What is no file is not read here either. */
    const bool regular = std::filesystem::is_regular_file(save_file_of(dir));
    const std::string saved = regular ? read_text(save_file_of(dir)) : "";
    const std::string home = dir.path() + (r.home ? r.home : "");
    const RunResult run = run_program(qovarn_argv(r.args, {"timeout", "10"}),
                                      environment({"HOME"}, {"HOME=" + home}), dir.path());
    std::string error = r.error;
    error.replace(error.find("{HOME}"), 6, dir.path());
    EXPECT_EQ(run.status, 1) << "124 is the time limit's";
    EXPECT_EQ(run.err, error + "\n");
    EXPECT_EQ(run.out, "");
    if (regular) {
      EXPECT_EQ(read_text(save_file_of(dir)), saved);
    }
  }

  /* A folder that cannot be made stops the game once the terminal is
   * known to be fit, still before the screen. */
  struct stat st;
  if (stat("/sys", &st) != 0 || !S_ISDIR(st.st_mode))
    GTEST_SKIP() << "no /sys to be refused a folder in";
  TempDir dir;
  QovarnPane t(dir, "--seed 1", 80, 24, {"env", "HOME=/sys"});
  EXPECT_EQ(t.wait_for_exit(), 1);
  const std::string made = "Error: Cannot make /sys/.qovarn for the saved game and scores: ";
  EXPECT_EQ(t.error_output().substr(0, made.size()), made) << t.error_output();
  EXPECT_TRUE(t.settings_kept());
  EXPECT_FALSE(t.alternate_screen());
}

TEST(SharedHome, AFileSizeLimitAtTheScoreKeepsTheSavedGame)
{
  const uint32_t seed = seed_surviving(2);
  TempDir dir;
  const std::string saved = write_saved_game(dir, seed);
  fill_scores(dir);
  const std::string scores = read_text(scores_file(dir));
  QovarnPane t(dir, "", 80, 24, LIMIT_512);
  ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
  t.send_keys({"Q", "y"});
  EXPECT_EQ(t.wait_for_exit(), 1);
  EXPECT_EQ(t.error_output(), "Error: Cannot add the score to " + scores_file(dir) + ": " +
                                  strerror(EFBIG) + "; the saved game stays, to be ended again\n");
  EXPECT_TRUE(t.settings_kept());
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(read_text(save_file_of(dir)), saved);
  EXPECT_EQ(read_text(scores_file(dir)), scores);
}

TEST(SharedHome, EveryFailureAtTheEndIsToldOnALineOfItsOwn)
{
  /* A score and a recording that outgrow the limit: both are told. */
  constexpr int RESTS = 80;
  const uint32_t seed = seed_surviving(RESTS + 1);
  ASSERT_NE(seed, 0u);
  TempDir dir;
  fill_scores(dir);
  QovarnPane t(dir, "--seed " + std::to_string(seed) + " --monsters 1 --record game.rec", 80, 24,
               LIMIT_512);
  ASSERT_TRUE(shows_map(t.wait_for(shows_map)));
  std::vector<std::string> keys(RESTS, ".");
  keys.insert(keys.end(), {"Q", "y"});
  t.send_keys(keys);
  EXPECT_EQ(t.wait_for_exit(), 1);
  const std::string score =
      "Error: Cannot add the score to " + scores_file(dir) + ": " + strerror(EFBIG) + "\n";
  const std::string recording = "Error: Cannot write recording game.rec: " +
                                std::string(strerror(EFBIG)) + "; it holds the first ";
  const std::string err = t.error_output();
  EXPECT_EQ(err.substr(0, score.size()), score) << err;
  EXPECT_EQ(err.substr(std::min(err.size(), score.size()), recording.size()), recording) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_TRUE(t.settings_kept());
}

} // namespace
