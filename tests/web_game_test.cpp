/*
 * The game that plays in a page, in headless Chromium: qovarn --web-page's
 * page played by keys and, on a phone's window, by touch; a reload goes on
 * with the game; the game downloaded as a recording ends the same way in
 * the terminal's qovarn; and an exported page of a recorded game plays on
 * from the screen shown, under the game's own rules.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "browser_page.h"
#include "game_rules.h"
#include "keys.h"
#include "run_program.h"
#include "seed_search.h"
#include "temp_dir.h"

namespace {

const std::string QOVARN = std::string(QOVARN_BIN_DIR) + "/qovarn";
const std::string SAME_SERIES = std::string(QOVARN_BIN_DIR) + "/same_series";
const std::string OLD_GAMES = std::string(QOVARN_SOURCE_DIR) + "/tests/old_games/";

using Rows = std::vector<std::string>;

RunResult run_qovarn(const TempDir &dir, const std::vector<std::string> &args)
{
  std::vector<std::string> argv = {QOVARN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, environment({"HOME"}, {"HOME=" + dir.path()}), dir.path());
}

/* qovarn --web-page's page, written in dir. */
std::string game_page(const TempDir &dir)
{
  const std::string path = dir.path() + "/game.html";
  const RunResult r = run_qovarn(dir, {"--web-page", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  return path;
}

/* Waits, in real time, until expression is true in the page: up to 20 s,
 * for a browser that starts and compiles the game on a loaded machine. */
void wait_for(BrowserPage &b, const std::string &expression)
{
  for (int tries = 0; tries < 800; tries++) {
    if (b.evaluate("!!(" + expression + ")").get<bool>())
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  FAIL() << "never came true: " << expression << "\n" << b.log();
}

void wait_for_game(BrowserPage &b)
{
  wait_for(b, "window.qovarnGame && qovarnGame.ready() && "
              "document.getElementById('game-screen').textContent.includes('Depth')");
}

Rows rows_of(BrowserPage &b, const std::string &id)
{
  return b.evaluate("document.getElementById('" + id + "').textContent.split('\\n')").get<Rows>();
}

std::string status_line(BrowserPage &b)
{
  const Rows rows = rows_of(b, "game-screen");
  return rows.empty() ? "" : rows.back();
}

nlohmann::json summary(BrowserPage &b)
{
  return b.evaluate("qovarnGame.summary()");
}

/* The first seed whose game, rested turn after turn, is lost within most
 * rests; how many it takes into *rests. */
std::optional<uint32_t> seed_lost_resting(uint32_t most, uint32_t *rests)
{
  return first_seed([&](uint32_t seed) -> std::optional<uint32_t> {
    game_t g;
    EXPECT_TRUE(game_start(&g, seed, DEFAULT_MONSTERS, false));
    uint32_t used = 0;
    while (g.state == GAME_PLAYING && used < most) {
      game_command(&g, command_for_key('.'));
      used++;
    }
    const bool lost = g.state == GAME_LOST && used > 3;
    game_end(&g);
    *rests = used;
    return lost ? std::optional<uint32_t>(seed) : std::nullopt;
  });
}

std::string read_file(const std::string &path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(WebGame, KeysPlayTheGameAndAReloadGoesOnWithIt)
{
  TempDir dir;
  const std::string page = game_page(dir);
  BrowserPage b;
  b.open("file://" + page + "#seed=2027");
  wait_for_game(b);
  EXPECT_NE(status_line(b).find("Turn 0 "), std::string::npos) << status_line(b);
  EXPECT_NE(status_line(b).find("Seed 2027"), std::string::npos) << status_line(b);
  /* The game, its script and styles are all inside the page: nothing is
   * asked for but the page itself and the game's WebAssembly, which the
   * page carries as a data: address. */
  for (const std::string &r : b.requests()) {
    if (r != "file://" + page && r.rfind("data:", 0) != 0)
      ADD_FAILURE() << "asked for " << r.substr(0, 80);
  }
  for (const char *key : {".", " ", "5"})
    b.press(key);
  EXPECT_NE(status_line(b).find("Turn 3 "), std::string::npos) << status_line(b);
  /* Help takes no turn, and any key goes back. */
  b.press("?");
  EXPECT_EQ(status_line(b).find("Turn"), std::string::npos);
  b.press("ArrowLeft");
  EXPECT_NE(status_line(b).find("Turn 3 "), std::string::npos) << status_line(b);
  const Rows before = rows_of(b, "game-screen");
  /* The player stands out: marked apart from the floor. */
  EXPECT_EQ(b.evaluate("document.querySelectorAll('#game-screen .you').length").get<int>(), 1);
  EXPECT_NE(b.evaluate("getComputedStyle(document.querySelector('#game-screen .you'))"
                       ".backgroundColor")
                .get<std::string>(),
            b.evaluate("getComputedStyle(document.getElementById('game-screen')).backgroundColor")
                .get<std::string>());

  /* A reload, with no seed asked for, goes on with the game kept. */
  b.open("file://" + page);
  wait_for_game(b);
  EXPECT_EQ(rows_of(b, "game-screen"), before);
  b.press(".");
  EXPECT_NE(status_line(b).find("Turn 4 "), std::string::npos) << status_line(b);
}

TEST(WebGame, TheDownloadedGameEndsTheSameInTheTerminal)
{
  uint32_t rests = 0;
  const std::optional<uint32_t> seed = seed_lost_resting(300, &rests);
  ASSERT_TRUE(seed.has_value());
  TempDir dir;
  const std::string page = game_page(dir);
  BrowserPage b;
  b.open("file://" + page + "#seed=" + std::to_string(*seed));
  wait_for_game(b);
  for (uint32_t i = 0; i < rests; i++)
    b.press(".");
  const nlohmann::json s = summary(b);
  EXPECT_EQ(s["state"], "lost");
  EXPECT_EQ(s["turns"], rests);
  /* The death board waits for the keys to be quiet, then for a key; the
   * page's ending comes in place of the terminal's last prompt. */
  wait_for(b, "document.getElementById('game-screen').textContent.includes('Press a key')");
  b.press("l");
  wait_for(b, "!document.getElementById('game-ending').hidden");
  EXPECT_EQ(b.evaluate("document.getElementById('game-ending-title').textContent"), "You died");
  const std::string killer =
      b.evaluate("document.getElementById('game-killer').textContent").get<std::string>();
  EXPECT_EQ(killer.rfind("Killed by ", 0), 0u) << killer;
  EXPECT_EQ(rows_of(b, "game-screen").back().find("Press any key to exit."), std::string::npos);
  const std::string result =
      b.evaluate("document.getElementById('game-result').textContent").get<std::string>();
  EXPECT_NE(result.find("Turns " + std::to_string(rests)), std::string::npos) << result;
  /* The page's table holds the game, with the terminal's score. */
  EXPECT_EQ(b.evaluate("document.querySelectorAll('#game-scores tbody tr').length").get<int>(), 1);

  const std::string recording = dir.path() + "/game.rec";
  std::ofstream(recording) << b.evaluate("qovarnGame.recording()").get<std::string>();
  const RunResult exported = run_qovarn(dir, {"--export-html", recording, dir.path() + "/r.html"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(read_file(dir.path() + "/r.html").find(std::to_string(rests) + " keys, lost."),
            std::string::npos);
  const RunResult replayed = run_program({SAME_SERIES, "games", dir.path(), recording}, {});
  EXPECT_NE(replayed.out.find("state 2 depth 1 turns " + std::to_string(rests) + " kills 0"),
            std::string::npos)
      << replayed.out;
}

/* The centre of the element a selector finds, in CSS pixels. */
std::pair<double, double> centre_of(BrowserPage &b, const std::string &selector)
{
  const nlohmann::json r = b.evaluate("(() => { const r = document.querySelector('" + selector +
                                      "').getBoundingClientRect(); return [r.x + r.width / 2, "
                                      "r.y + r.height / 2]; })()");
  return {r[0].get<double>(), r[1].get<double>()};
}

TEST(WebGame, APhonePlaysByTouchWithTheViewOnThePlayer)
{
  TempDir dir;
  const std::string page = game_page(dir);
  BrowserPage b;
  b.set_window(390, 844, true);
  b.open("file://" + page + "#seed=2027");
  wait_for_game(b);
  const double font =
      b.evaluate("parseFloat(getComputedStyle(document.getElementById('game-screen')).fontSize)")
          .get<double>();
  EXPECT_GE(font, 11.0);
  /* The player is in the part of the board that shows. */
  EXPECT_TRUE(b.evaluate("(() => { const you = document.querySelector('#game-screen .you')"
                         ".getBoundingClientRect(); const board = document.getElementById("
                         "'game-board').getBoundingClientRect(); return you.left >= board.left "
                         "&& you.right <= board.right && you.right <= innerWidth; })()")
                  .get<bool>());
  /* Buttons a thumb can take. */
  EXPECT_TRUE(b.evaluate("[...document.querySelectorAll('#game-pad button')].every((e) => "
                         "e.offsetWidth >= 44 && e.offsetHeight >= 44)")
                  .get<bool>());
  const auto rest = centre_of(b, "#game-pad button[data-key=\".\"]");
  b.tap(rest.first, rest.second);
  b.tap(rest.first, rest.second);
  EXPECT_NE(status_line(b).find("Turn 2 "), std::string::npos) << status_line(b);

  /* Sideways, the whole screen shows beside the pad. */
  b.set_window(844, 390, true);
  b.open("file://" + page);
  wait_for_game(b);
  EXPECT_TRUE(b.evaluate("(() => { const s = document.getElementById('game-screen')"
                         ".getBoundingClientRect(); return s.left >= 0 && s.right <= innerWidth "
                         "&& s.top >= 0 && s.bottom <= innerHeight; })()")
                  .get<bool>())
      << b.evaluate(
             "JSON.stringify(document.getElementById('game-screen').getBoundingClientRect())");
  EXPECT_GE(b.evaluate("parseFloat(getComputedStyle(document.getElementById('game-screen'))"
                       ".fontSize)")
                .get<double>(),
            11.0);
  EXPECT_NE(status_line(b).find("Turn 2 "), std::string::npos) << status_line(b);
}

TEST(WebGame, AnExportedPagePlaysOnFromTheScreenShownUnderItsOwnRules)
{
  /* A game of the first rules, recorded before they had a version. */
  TempDir dir;
  const std::string page = dir.path() + "/old.html";
  const RunResult r = run_qovarn(dir, {"--export-html", OLD_GAMES + "v2-s5.rec", page});
  ASSERT_EQ(r.status, 0) << r.err;
  BrowserPage b;
  b.open("file://" + page + "#200");
  wait_for(b, "document.getElementById('play-on')");
  const Rows shown = rows_of(b, "screen");
  /* The replay marks the player too. */
  EXPECT_EQ(b.evaluate("document.querySelectorAll('#screen .you').length").get<int>(), 1);
  b.evaluate("document.getElementById('play-on').click()");
  wait_for_game(b);
  EXPECT_EQ(rows_of(b, "game-screen"), shown);
  EXPECT_TRUE(b.evaluate("document.getElementById('screen').hidden").get<bool>());
  b.press(".");
  const std::string recording = b.evaluate("qovarnGame.recording()").get<std::string>();
  std::istringstream in(recording);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "qovarn-recording 3 rules 1");
  /* Its first 200 keys, then the one played on. */
  const std::string old = read_file(OLD_GAMES + "v2-s5.rec");
  std::vector<std::string> old_keys, keys;
  for (std::istringstream o(old); std::getline(o, line);)
    if (line.rfind("key ", 0) == 0)
      old_keys.push_back(line);
  for (; std::getline(in, line);)
    if (line.rfind("key ", 0) == 0)
      keys.push_back(line);
  ASSERT_EQ(keys.size(), 201u);
  EXPECT_TRUE(std::equal(keys.begin(), keys.begin() + 200, old_keys.begin()));
  EXPECT_EQ(keys.back(), "key 46");
}

TEST(WebGame, ARecordingDroppedOnThePageReplaysAndPlaysOn)
{
  TempDir dir;
  const std::string page = game_page(dir);
  BrowserPage b;
  b.open("file://" + page + "#seed=2027");
  wait_for_game(b);
  /* A recording of the terminal's, dropped on the page as a file; a
   * damaged one first, which is refused and leaves the game as it was. */
  const auto drop = [&b](const std::string &text) {
    b.evaluate("(() => { const t = new DataTransfer(); t.items.add(new File([" +
               nlohmann::json(text).dump() +
               "], 'game.rec')); document.dispatchEvent(new DragEvent('drop', "
               "{dataTransfer: t, bubbles: true})); })()");
  };
  b.press(".");
  drop("qovarn-recording 3 rules 2\nseed x\n");
  wait_for(b, "document.getElementById('game-note').textContent.includes('cannot be played')");
  EXPECT_NE(status_line(b).find("Turn 1 "), std::string::npos) << status_line(b);
  b.press(".");
  EXPECT_NE(status_line(b).find("Turn 2 "), std::string::npos) << status_line(b);
  const std::string old = read_file(OLD_GAMES + "v2-stairs9.rec");
  drop(old);
  wait_for(b, "document.getElementById('game-screen').textContent.includes('Replay')");
  wait_for(b, "!document.getElementById('game-play-on').hidden");
  /* A few keys in, it is taken over: the keys replayed so far, then one
   * played here. */
  wait_for(b, "document.getElementById('game-screen').textContent.includes('Turn 3 ')");
  b.evaluate("document.getElementById('game-play-on').click()");
  wait_for(b, "qovarnGame.recording().includes('seed 9')");
  const std::string before = b.evaluate("qovarnGame.recording()").get<std::string>();
  EXPECT_EQ(before.rfind("qovarn-recording 3 rules 1\nseed 9\n", 0), 0u) << before;
  EXPECT_EQ(status_line(b).find("Replay"), std::string::npos) << status_line(b);
  b.press(".");
  const std::string after = b.evaluate("qovarnGame.recording()").get<std::string>();
  EXPECT_EQ(after, before + "key 46\n");
  /* The game kept is now this one: a reload goes on with it. */
  b.open("file://" + page);
  wait_for_game(b);
  EXPECT_EQ(b.evaluate("qovarnGame.recording()").get<std::string>(), after);
}

} // namespace
