/*
 * qovarn --export-html: a recorded game as a web page. In a real browser
 * (headless Chromium) the page must show, at each frame its address names,
 * exactly the rows the terminal showed after the same keys; it must ask the
 * network for nothing, and its controls must step through the frames. The
 * export itself refuses what a replay refuses, and leaves nothing behind
 * when it cannot write the page.
 *
 * The games are picked in process with the rules module, and played in a
 * tmux pane where the terminal's screens are needed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "browser_page.h"
#include "game_level.h"
#include "game_rules.h"
#include "html_export.h"
#include "html_page.h"
#include "keys.h"
#include "play_screen.h"
#include "qovarn_terminal.h"
#include "recording.h"
#include "run_program.h"
#include "seed_search.h"
#include "temp_dir.h"
#include "tmux_screen.h"
#include "words.h"
#include "xterm_palette.h"

#include <curses.h> /* last: its macros break headers included after it */

namespace {

const std::string QOVARN = std::string(QOVARN_BIN_DIR) + "/qovarn";

/* The pattern the scripted games walk, then rest. */
const std::string WALK = "llllljjjjhhhhhkkkk";

/* What the rules say after one key of a scripted game. */
struct Step {
  char key;
  position_t pc;
  std::string message;
};

/* A game of seed with monsters that walks WALK and then rests until the
 * player dies, within most keys and past half the walk; no steps when it
 * does not. A monster noticed on the way (come into view, or heard) drops
 * the keys typed ahead of it, so the terminal is given them one at a
 * time. */
struct Scripted {
  uint32_t seed = 0;
  uint32_t monsters = 0;
  std::vector<Step> steps; /* steps[0] is the first screen, with no key */
};

Scripted walk_until_lost(uint32_t seed, uint32_t monsters, size_t most)
{
  Scripted s = {seed, monsters, {}};
  game_t g;
  EXPECT_TRUE(game_start(&g, seed, monsters, false));
  s.steps.push_back({'\0', g.pc.pos, told(g).text});
  while (g.state == GAME_PLAYING && s.steps.size() <= most) {
    const size_t k = s.steps.size() - 1;
    const char key = k < WALK.size() ? WALK[k] : '.';
    game_command(&g, command_for_key(key));
    s.steps.push_back({key, g.pc.pos, told(g).text});
  }
  const bool lost = g.state == GAME_LOST && s.steps.size() > WALK.size() / 2 + 1;
  game_end(&g);
  if (!lost)
    s.steps.clear();
  return s;
}

/* The first seed from 1 whose walk ends in a loss; no steps when none does. */
Scripted first_lost_walk(uint32_t monsters, size_t most)
{
  return first_seed([&](uint32_t seed) -> std::optional<Scripted> {
           Scripted s = walk_until_lost(seed, monsters, most);
           return s.steps.empty() ? std::nullopt : std::optional<Scripted>(s);
         })
      .value_or(Scripted{});
}

/* The recording of a game, as qovarn would write it. */
std::string recording_text(uint32_t seed, uint32_t monsters, const std::vector<int> &keys)
{
  std::string text = RECORDING_HEADER "\nseed " + std::to_string(seed) + "\nmonsters " +
                     std::to_string(monsters) + "\nlevel new\n";
  for (int k : keys)
    text += "key " + std::to_string(k) + "\n";
  return text + "end\n";
}

std::vector<int> keys_of(const Scripted &s)
{
  std::vector<int> keys;
  for (size_t i = 1; i < s.steps.size(); i++)
    keys.push_back(s.steps[i].key);
  return keys;
}

RunResult export_page(const TempDir &dir, const std::string &recording, const std::string &page)
{
  return run_program({QOVARN, "--export-html", recording, page},
                     environment({"HOME"}, {"HOME=" + dir.path()}), dir.path());
}

/* qovarn with args in dir, with home (dir itself when empty) as HOME and no
 * terminal. */
RunResult run_in(const TempDir &dir, const std::vector<std::string> &args,
                 const std::string &home = "")
{
  std::vector<std::string> argv = {QOVARN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv,
                     environment({"HOME", "TERM"}, {"HOME=" + (home.empty() ? dir.path() : home)}),
                     dir.path());
}

bool is_one_error_line(const std::string &err)
{
  return err.rfind("Error: ", 0) == 0 && err.find('\n') == err.size() - 1;
}

std::string file_url(const std::string &path, int frame = -1)
{
  return "file://" + path + (frame < 0 ? "" : "#" + std::to_string(frame));
}

/* The rows of the page's screen, as text. */
Screen page_rows(BrowserPage &b)
{
  return b.evaluate("document.getElementById('screen').textContent.split('\\n')").get<Screen>();
}

/* Each cell that shows a character, with its look: [row, column, char,
 * bold, dim, foreground, background], colours as the terminal numbers them
 * (-1 its own). Blanks are left out: tmux carries its pen past them, where
 * nothing of it shows. */
nlohmann::json visible_looks(const StyledScreen &s)
{
  nlohmann::json cells = nlohmann::json::array();
  for (size_t y = 0; y < s.size(); y++) {
    for (size_t x = 0; x < s[y].size(); x++) {
      const StyledCell &c = s[y][x];
      if (c.ch != ' ')
        cells.push_back(
            {y, x, std::string(1, c.ch), c.bold, c.dim, c.underline, c.foreground, c.background});
    }
  }
  return cells;
}

/* The same of the page's screen, from its spans and the table of looks. */
nlohmann::json visible_looks(BrowserPage &b)
{
  return b.evaluate(
      "(() => { const cells = []; let y = 0, x = 0;"
      "  for (const n of document.getElementById('screen').childNodes) {"
      "    const look = LOOKS[n.nodeType === Node.TEXT_NODE ? 0 : "
      "Number(/k(\\d+)$/.exec(n.className)[1])];"
      "    for (const ch of n.textContent) {"
      "      if (ch === '\\n') { y++; x = 0; continue; }"
      "      if (ch !== ' ') cells.push([y, x, ch, (look[0] & 1) !== 0, (look[0] & 2) !== 0,"
      "                                  (look[0] & 8) !== 0, look[1], look[2]]);"
      "      x++;"
      "    }"
      "  }"
      "  return cells; })()");
}

std::string fragment(BrowserPage &b)
{
  return b.evaluate("location.hash").get<std::string>();
}

int frame_count(BrowserPage &b)
{
  return b.evaluate("FRAMES.length").get<int>();
}

/* Polls the page until done holds or a generous deadline passes; whether
 * it held. */
template <typename Done>
bool page_reaches(Done done)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

/* The screen once the rules' step shows on it (the player's cell and the
 * message line) and it has stopped changing. */
Screen settled_screen(const TmuxScreen &t, const Step &step)
{
  Screen last;
  t.wait_for([&](const Screen &now) {
    const bool shown = now[0] == row_of(step.message) && now[step.pc.y + 1][step.pc.x] == '@';
    const bool steady = shown && now == last;
    last = now;
    if (shown && !steady)
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    return steady;
  });
  return last;
}

bool shows_lose_banner(const Screen &s)
{
  return s[23].find("Press any key to exit.") != std::string::npos &&
         s[10].find("***") != std::string::npos;
}

TEST(ExportHtml, ThePageShowsWhatTheTerminalShowedAfterTheSameKeys)
{
  const Scripted game = first_lost_walk(12, 60);
  ASSERT_FALSE(game.steps.empty()) << "no seed's walk lost within 60 keys";
  const size_t keys = game.steps.size() - 1;
  ASSERT_GT(keys, WALK.size() / 2);

  /* The frames to compare: the first screen, some after moves, the one
   * before the fatal key, the board the fatal key left (which the
   * terminal holds, once the keyboard is quiet asking for a key on the
   * row above the status line: the page asks for none), and the end
   * screen. */
  const std::vector<size_t> checks = {0, 1, 4, WALK.size() / 2, keys - 1};
  std::vector<Screen> shown;
  std::vector<nlohmann::json> looks; /* of shown, as visible_looks has them */
  TempDir dir;
  {
    /* The page is drawn as for a dark terminal. */
    TmuxScreen t({QOVARN, "--seed", std::to_string(game.seed), "--monsters",
                  std::to_string(game.monsters), "--record", "game.rec", "--dark"},
                 {.dir = dir.path()});
    /* One key at a time, each once the last has been shown, so that none
     * is typed ahead of a monster noticed and dropped. */
    size_t sent = 0;
    for (size_t k : checks) {
      for (; sent < k; sent++) {
        t.send_keys({std::string(1, game.steps[sent + 1].key)});
        if (sent + 1 < k)
          settled_screen(t, game.steps[sent + 1]);
      }
      shown.push_back(settled_screen(t, game.steps[k]));
      looks.push_back(visible_looks(t.capture_styled()));
    }
    for (; sent < keys; sent++) {
      t.send_keys({std::string(1, game.steps[sent + 1].key)});
      if (sent + 1 < keys)
        settled_screen(t, game.steps[sent + 1]);
    }
    const std::string prompt = row_of(WORDS_DEATH_PROMPT);
    Screen board = t.wait_for([&](const Screen &now) { return now[PLAY_ROWS - 2] == prompt; });
    ASSERT_EQ(board[PLAY_ROWS - 2], prompt) << show(board);
    nlohmann::json board_looks = nlohmann::json::array();
    for (const nlohmann::json &cell : visible_looks(t.capture_styled())) {
      if (cell[0] != PLAY_ROWS - 2)
        board_looks.push_back(cell);
    }
    board[PLAY_ROWS - 2] = row_of("");
    shown.push_back(board);
    looks.push_back(board_looks);
    /* The summary, which the page leaves out, then the lose screen. */
    t.send_keys({"Enter"});
    const std::string summary_prompt = row_of(std::string("    ") + WORDS_PRESS_A_KEY);
    const Screen summary = t.wait_for([&](const Screen &now) {
      return std::find(now.begin(), now.end(), summary_prompt) != now.end();
    });
    ASSERT_NE(std::find(summary.begin(), summary.end(), summary_prompt), summary.end())
        << show(summary);
    t.send_keys({"Enter"});
    shown.push_back(t.wait_for(shows_lose_banner));
    ASSERT_TRUE(shows_lose_banner(shown.back())) << show(shown.back());
    looks.push_back(visible_looks(t.capture_styled()));
    t.send_keys({"Enter"});
    ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
  }

  const RunResult run = export_page(dir, "game.rec", "game.html");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  BrowserPage b;
  const std::string page = dir.path() + "/game.html";
  b.open(file_url(page));
  ASSERT_EQ(frame_count(b), static_cast<int>(keys) + 2) << "a frame for each key and the end";
  for (size_t i = 0; i < checks.size(); i++) {
    SCOPED_TRACE("frame " + std::to_string(checks[i]));
    b.open(file_url(page, static_cast<int>(checks[i])));
    EXPECT_TRUE(screen_is(page_rows(b), shown[i]));
    EXPECT_EQ(visible_looks(b), looks[i]) << "the colours and attributes";
  }
  {
    SCOPED_TRACE("the board of the fatal key");
    b.open(file_url(page, static_cast<int>(keys)));
    EXPECT_TRUE(screen_is(page_rows(b), shown[shown.size() - 2]));
    EXPECT_EQ(visible_looks(b), looks[looks.size() - 2]);
  }
  SCOPED_TRACE("the end screen");
  b.open(file_url(page, static_cast<int>(keys) + 1));
  EXPECT_TRUE(screen_is(page_rows(b), shown.back()));
  EXPECT_EQ(visible_looks(b), looks.back());
  /* Looks are there to compare: the player is bold, the memory dim. */
  const nlohmann::json first = looks.front();
  EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](const nlohmann::json &c) {
    return c[3] == true;
  })) << "nothing bold on the first screen";
  EXPECT_TRUE(std::any_of(looks[3].begin(), looks[3].end(), [](const nlohmann::json &c) {
    return c[4] == true;
  })) << "nothing dim halfway";
}

TEST(ExportHtml, WithRevealThePageShowsTheWholeLevelAsTheGameDoes)
{
  /* The first screen of a game, as the player sees it and revealed, and
   * the page of a recording of that game made each way. */
  struct Row {
    const char *name;
    std::vector<std::string> reveal;
  };
  const Row rows[] = {{"what the player sees", {}}, {"the whole level", {"--reveal"}}};
  TempDir dir;
  dir.write("quit.rec", recording_text(2027, 8, {QUIT_KEY}));
  std::vector<Screen> firsts;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    /* The page is drawn as for a dark terminal. */
    std::vector<std::string> argv = {QOVARN, "--seed", "2027", "--monsters", "8", "--dark"};
    argv.insert(argv.end(), r.reveal.begin(), r.reveal.end());
    Screen first;
    nlohmann::json looks;
    {
      TmuxScreen t(argv, {.dir = dir.path()});
      Screen last;
      first = t.wait_for([&](const Screen &now) {
        const bool steady = now[23].rfind("Depth 1", 0) == 0 && now == last;
        last = now;
        return steady;
      });
      looks = visible_looks(t.capture_styled());
      t.send_keys({"Q", "y"});
      ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
    }
    std::vector<std::string> args = {"--export-html", "quit.rec", "quit.html"};
    args.insert(args.end(), r.reveal.begin(), r.reveal.end());
    const RunResult run = run_in(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    BrowserPage b;
    b.open(file_url(dir.path() + "/quit.html", 0));
    EXPECT_TRUE(screen_is(page_rows(b), first));
    EXPECT_EQ(visible_looks(b), looks);
    firsts.push_back(first);
  }
  EXPECT_NE(firsts[0], firsts[1]) << "revealed or not, the same screen";
}

TEST(ExportHtml, AnInterruptedRecordingEndsWhereItsReplayStops)
{
  /* A game cut off by a signal leaves its recording without "end": the
   * replay plays its keys and stops on a screen that says so, and so does
   * the page. */
  const Scripted game = first_lost_walk(12, 60);
  ASSERT_FALSE(game.steps.empty());
  std::vector<int> keys = keys_of(game);
  keys.resize(WALK.size() / 2);
  std::string text = recording_text(game.seed, game.monsters, keys);
  text.erase(text.size() - std::string("end\n").size());
  TempDir dir;
  dir.write("cut.rec", text);

  Screen stopped;
  {
    TmuxScreen t({QOVARN, "--replay", "cut.rec"}, {.dir = dir.path()});
    stopped =
        t.wait_for([](const Screen &now) { return now[0].find("The recording stops here") == 0; });
    ASSERT_EQ(stopped[0].find("The recording stops here"), 0u) << show(stopped);
    t.send_keys({"Enter"});
    ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
  }
  /* The terminal's status line says it is a replay; the page, which has a
   * player of its own, does not. */
  std::string &status = stopped[PLAY_ROWS - 1];
  const std::string mark = "Replay x1  ";
  const size_t at = status.find(mark);
  ASSERT_NE(at, std::string::npos) << show(stopped);
  status.replace(at, mark.size(), std::string(mark.size(), ' '));
  const RunResult run = export_page(dir, "cut.rec", "cut.html");
  ASSERT_EQ(run.status, 0) << run.err;
  BrowserPage b;
  const std::string page = dir.path() + "/cut.html";
  b.open(file_url(page, 99999));
  EXPECT_EQ(frame_count(b), static_cast<int>(keys.size()) + 2);
  EXPECT_EQ(fragment(b), "#" + std::to_string(keys.size() + 1));
  EXPECT_TRUE(screen_is(page_rows(b), stopped));
}

/* A page made in the test's directory from the scripted game's keys. */
class ExportedPage {
public:
  explicit ExportedPage(const Scripted &game)
  {
    dir_.write("game.rec", recording_text(game.seed, game.monsters, keys_of(game)));
    const RunResult run = export_page(dir_, "game.rec", "game.html");
    EXPECT_EQ(run.status, 0) << run.err;
  }
  std::string path() const { return dir_.path() + "/game.html"; }

private:
  TempDir dir_;
};

TEST(ExportHtml, ThePageAsksTheNetworkForNothing)
{
  const Scripted game = first_lost_walk(12, 60);
  ASSERT_FALSE(game.steps.empty());
  ExportedPage page(game);
  BrowserPage b;
  b.open(file_url(page.path(), 3));
  ASSERT_EQ(b.requests().size(), 1u) << "the page's own document only";
  EXPECT_EQ(b.requests()[0], file_url(page.path()));
  /* It ran: the screen is the frame the address names. */
  EXPECT_EQ(fragment(b), "#3");
  EXPECT_EQ(page_rows(b).size(), 24u);
  b.evaluate("new Promise((done) => setTimeout(done, 300))");
  EXPECT_EQ(b.requests().size(), 1u);
}

TEST(ExportHtml, TheAddressNamesTheFrameShown)
{
  const Scripted game = first_lost_walk(12, 60);
  ASSERT_FALSE(game.steps.empty());
  ExportedPage page(game);
  BrowserPage b;
  const int last = static_cast<int>(game.steps.size()); /* the end screen */
  b.open(file_url(page.path(), last));
  const Screen end = page_rows(b);
  b.open(file_url(page.path(), 0));
  const Screen first = page_rows(b);
  ASSERT_NE(first, end);
  struct Row {
    const char *name;
    std::string fragment;
    std::string shown;
    const Screen &rows;
  };
  const Row rows[] = {
      {"none", "", "#0", first},
      {"past the last frame", "#99999", "#" + std::to_string(last), end},
      {"not a number", "#x1", "#0", first},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    b.open(file_url(page.path()) + r.fragment);
    EXPECT_EQ(fragment(b), r.shown);
    EXPECT_EQ(page_rows(b), r.rows);
  }
  /* A fragment typed into the address of the open page. */
  b.evaluate("location.hash = '#" + std::to_string(last) + "'");
  EXPECT_TRUE(page_reaches([&] { return page_rows(b) == end; }));
}

TEST(ExportHtml, TheControlsStepPlayAndSeek)
{
  const Scripted game = first_lost_walk(12, 60);
  ASSERT_FALSE(game.steps.empty());
  ExportedPage page(game);
  BrowserPage b;
  const int last = static_cast<int>(game.steps.size());
  std::vector<Screen> frames;
  for (int f = 0; f <= 2; f++) {
    b.open(file_url(page.path(), f));
    frames.push_back(page_rows(b));
  }
  ASSERT_NE(frames[0], frames[1]);

  b.open(file_url(page.path(), 0));
  b.press("ArrowRight");
  EXPECT_EQ(fragment(b), "#1");
  EXPECT_EQ(page_rows(b), frames[1]);
  b.press("ArrowRight");
  EXPECT_EQ(page_rows(b), frames[2]);
  b.press("ArrowLeft");
  b.press("ArrowLeft");
  EXPECT_EQ(fragment(b), "#0");
  EXPECT_EQ(page_rows(b), frames[0]);
  b.press("ArrowLeft");
  EXPECT_EQ(fragment(b), "#0") << "no frame before the first";
  b.press("End");
  EXPECT_EQ(fragment(b), "#" + std::to_string(last));
  b.press("ArrowRight");
  EXPECT_EQ(fragment(b), "#" + std::to_string(last)) << "no frame after the last";
  b.press("Home");
  EXPECT_EQ(fragment(b), "#0");

  /* The slider, as a drag leaves it. */
  b.evaluate("const s = document.getElementById('seek'); s.value = 2; "
             "s.dispatchEvent(new Event('input'))");
  EXPECT_EQ(fragment(b), "#2");
  EXPECT_EQ(page_rows(b), frames[2]);

  /* Space plays from there and pauses where it is. */
  b.press(" ");
  EXPECT_TRUE(page_reaches([&] { return fragment(b) != "#2"; })) << "space did not play";
  b.press(" ");
  const std::string paused = fragment(b);
  b.evaluate("new Promise((done) => setTimeout(done, 400))");
  EXPECT_EQ(fragment(b), paused) << "space did not pause";

  /* The fastest speed plays to the end and stops there. */
  b.evaluate("const v = document.getElementById('speed'); v.value = '5'; "
             "v.dispatchEvent(new Event('change'))");
  b.press(" ");
  EXPECT_TRUE(page_reaches([&] { return fragment(b) == "#" + std::to_string(last); }));
  b.evaluate("new Promise((done) => setTimeout(done, 100))");
  EXPECT_EQ(b.evaluate("document.getElementById('play').textContent"), "Play");

  /* The slowest takes 320 ms a frame: from the start, a moment in, it is
   * still on the first frame or the next. A busy machine only slows it. */
  b.press("Home");
  b.evaluate("const w = document.getElementById('speed'); w.value = '320'; "
             "w.dispatchEvent(new Event('change'))");
  b.press(" ");
  b.evaluate("new Promise((done) => setTimeout(done, 400))");
  const std::string slow = fragment(b);
  EXPECT_TRUE(slow == "#0" || slow == "#1") << slow;
}

TEST(ExportHtml, WhilePlayingTheAddressFollowsAtABoundedRateAndAtOnceOnPause)
{
  /* 15 s at 4x, a key every 20 ms: 750 screens, far more changes of the
   * address than a browser takes in that time (it stops at about 200 in
   * 10 s, and the address then names an old screen). The page's time runs
   * as fast as the browser can run it, which makes the changes come all
   * the faster. A key that means nothing is a screen of its own, and a
   * recording cut short of its end may hold as many as it likes. */
  std::string text = recording_text(1, 1, std::vector<int>(1000, 'x'));
  text.erase(text.size() - std::string("end\n").size());
  TempDir dir;
  dir.write("long.rec", text);
  ASSERT_EQ(export_page(dir, "long.rec", "long.html").status, 0);
  BrowserPage b;
  b.open(file_url(dir.path() + "/long.html", 0));
  b.evaluate("window.changes = 0; { const change = history.replaceState.bind(history);"
             "  history.replaceState = (...a) => { changes++; return change(...a); }; }");
  b.evaluate("const v = document.getElementById('speed'); v.value = '20'; "
             "v.dispatchEvent(new Event('change'))");
  b.press(" ");
  b.let_time_pass(15000);
  const int shown = b.evaluate("Number(document.getElementById('seek').value)").get<int>();
  EXPECT_GT(shown, 600) << "4x plays about 50 screens a second";
  const int named = std::stoi(fragment(b).substr(1));
  EXPECT_LE(named, shown);
  EXPECT_GE(named, shown - 30) << "the address lags the screen by more than half a second";
  EXPECT_LE(b.evaluate("changes").get<int>(), 32) << "more than two changes a second";
  /* Paused, it names the screen shown at once; so does a step. */
  b.press(" ");
  EXPECT_EQ(fragment(b), "#" + std::to_string(shown));
  b.press("ArrowRight");
  EXPECT_EQ(fragment(b), "#" + std::to_string(shown + 1));
}

/* The box of an element of the page: left, top, right, bottom. */
std::vector<double> box_of(BrowserPage &b, const std::string &selector)
{
  return b
      .evaluate("(() => { const r = document.querySelector('" + selector +
                "').getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; })()")
      .get<std::vector<double>>();
}

TEST(ExportHtml, TheScreenFitsAPhoneAndGrowsCentredInALargeWindow)
{
  const Scripted game = first_lost_walk(12, 60);
  ASSERT_FALSE(game.steps.empty());
  ExportedPage page(game);
  struct Row {
    const char *name;
    int width, height;
    bool touch;
    double least_width; /* of the screen */
  };
  const Row rows[] = {
      {"a phone", 390, 844, true, 300},
      {"a large window", 1920, 1080, false, 1000},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    BrowserPage b;
    b.set_window(r.width, r.height, r.touch);
    b.open(file_url(page.path(), 3));
    EXPECT_LE(b.evaluate("document.scrollingElement.scrollWidth").get<int>(), r.width)
        << "the page scrolls sideways";
    const std::vector<double> screen = box_of(b, "#screen");
    EXPECT_GE(screen[0], 0);
    EXPECT_GE(screen[1], 0);
    EXPECT_LE(screen[2], r.width);
    EXPECT_LE(screen[3], r.height) << "the screen's last row is out of sight";
    EXPECT_GE(screen[2] - screen[0], r.least_width);
    EXPECT_NEAR(screen[0], r.width - screen[2], 2) << "not centred";
    EXPECT_TRUE(b.evaluate("(() => { const s = document.getElementById('screen');"
                           "  return s.scrollWidth <= s.clientWidth; })()")
                    .get<bool>())
        << "the screen's rows are cut";
    /* Every control is a target a finger can hit, and in sight. */
    for (const char *control : {"#play", "#back", "#forward", "#seek", "#speed"}) {
      SCOPED_TRACE(control);
      const std::vector<double> c = box_of(b, control);
      EXPECT_GE(c[2] - c[0], 44);
      EXPECT_GE(c[3] - c[1], 44);
      EXPECT_LE(c[2], r.width);
      EXPECT_LE(c[3], r.height);
    }
  }
}

TEST(ExportHtml, TheControlsHaveNamesAndStayPut)
{
  /* A game of one monster, so that the title says so in the singular. */
  TempDir dir;
  std::string text = recording_text(7, 1, std::vector<int>(12, 'x'));
  text.erase(text.size() - std::string("end\n").size());
  dir.write("one.rec", text);
  ASSERT_EQ(export_page(dir, "one.rec", "one.html").status, 0);
  BrowserPage b;
  const std::string page = dir.path() + "/one.html";
  b.open(file_url(page, 0));
  EXPECT_EQ(b.evaluate("document.title"), "qovarn: seed 7, 1 monster");
  EXPECT_EQ(b.evaluate("document.querySelector('h1').textContent"), "qovarn: seed 7, 1 monster");
  EXPECT_EQ(b.evaluate("document.querySelectorAll('main').length"), 1);
  EXPECT_EQ(b.evaluate("document.getElementById('about').textContent"),
            "qovarn, seed 7, 1 monster, a new level: 12 keys, cut short.");
  for (const char *button : {"back", "forward"})
    EXPECT_NE(b.evaluate(std::string("document.getElementById('") + button +
                         "').getAttribute('aria-label') || ''"),
              "")
        << button;
  const std::string valuetext = "document.getElementById('seek').getAttribute('aria-valuetext')";
  EXPECT_EQ(b.evaluate(valuetext), "Screen 0 of 13");
  const std::vector<double> counter = box_of(b, "#position");
  const std::vector<double> speed = box_of(b, "#speed");
  b.press("End");
  EXPECT_EQ(b.evaluate(valuetext), "Screen 13 of 13");
  EXPECT_EQ(box_of(b, "#position"), counter) << "the counter changed its width";
  EXPECT_EQ(box_of(b, "#speed"), speed) << "the controls moved";
}

/* The names in dir, for a check that nothing was left there. */
std::set<std::string> names_in(const std::string &dir)
{
  std::set<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

TEST(ExportHtml, WhatAReplayRefusesIsRefusedInItsWords)
{
  const Scripted game = first_lost_walk(12, 60);
  ASSERT_FALSE(game.steps.empty());
  std::vector<int> keys = keys_of(game);
  TempDir dir;
  dir.write("short.rec", recording_text(game.seed, game.monsters,
                                        std::vector<int>(keys.begin(), keys.end() - 1)));
  keys.push_back('.');
  dir.write("long.rec", recording_text(game.seed, game.monsters, keys));
  dir.write("damaged.rec", RECORDING_HEADER "\nseed 3\nmonsters 2\nlevel new\nkey 1O8\nend\n");
  dir.write("saved.rec", RECORDING_HEADER "\nseed 3\nmonsters 2\nlevel saved 0123456789abcdef\n"
                                          "key 81\nend\n");
  std::filesystem::create_directory(dir.path() + "/.qovarn");
  ASSERT_EQ(run_program({std::string(QOVARN_BIN_DIR) + "/dungeon_generator", "--save"},
                        environment({"HOME"}, {"HOME=" + dir.path()}), dir.path())
                .status,
            0);
  std::filesystem::create_directory(dir.path() + "/nosave");
  struct Row {
    const char *name;
    std::string recording;
    std::string home;         /* HOME under dir; dir itself when empty */
    int status;               /* 255 is the save file's, as everywhere */
    bool in_play;             /* a replay finds it as it plays, on the screen */
    bool reason_line = false; /* the save file's error adds one */
  };
  const Row rows[] = {
      {"a missing recording", "none.rec", "", 1, false},
      {"a damaged recording", "damaged.rec", "", 1, false},
      {"a recording that stops before its game", "short.rec", "", 1, true},
      {"a recording with keys after its game", "long.rec", "", 1, true},
      {"a recording made on another saved level", "saved.rec", "", 1, false},
      {"a recording of a saved level with no save file", "saved.rec", "nosave", 255, false, true},
  };
  const std::set<std::string> before = names_in(dir.path());
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const std::string home = r.home.empty() ? "" : dir.path() + "/" + r.home;
    RunResult replay = run_in(dir, {"--replay", r.recording}, home);
    if (r.in_play) {
      QovarnPane t(dir, "--replay " + r.recording);
      replay.status = t.wait_for_exit().value_or(-1);
      replay.err = t.error_output();
    }
    const RunResult page = run_in(dir, {"--export-html", r.recording, "game.html"}, home);
    EXPECT_EQ(page.status, r.status);
    EXPECT_EQ(page.status, replay.status);
    const std::string first = page.err.substr(0, page.err.find('\n') + 1);
    EXPECT_TRUE(is_one_error_line(first)) << page.err;
    EXPECT_EQ(first.size() < page.err.size(), r.reason_line) << page.err;
    EXPECT_EQ(page.err, replay.err);
    EXPECT_EQ(page.out, "");
    EXPECT_EQ(names_in(dir.path()), before);
  }
}

TEST(ExportHtml, APageThatCannotBeWrittenIsRefusedAndNothingIsLeft)
{
  const Scripted game = first_lost_walk(12, 60);
  ASSERT_FALSE(game.steps.empty());
  TempDir dir;
  dir.write("game.rec", recording_text(game.seed, game.monsters, keys_of(game)));
  dir.write("old.html", "the page that was there");
  std::filesystem::create_directory(dir.path() + "/folder");
  std::filesystem::create_directory(dir.path() + "/locked");
  std::filesystem::permissions(dir.path() + "/locked", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
  struct Row {
    const char *name;
    std::vector<std::string> args;
    std::string error;
  };
  const Row rows[] = {
      {"a folder that is not there",
       {"game.rec", "none/game.html"},
       "Error: Cannot write none/game.html: No such file or directory"},
      {"a folder that is not there, its name escaped",
       {"game.rec", "no\nne/game.html"},
       "Error: Cannot write no\\nne/game.html: No such file or directory"},
      {"a folder in the page's place",
       {"game.rec", "folder"},
       "Error: Cannot write folder: Is a directory"},
      {"the recording in the page's place",
       {"game.rec", "game.rec"},
       "Error: the page would replace its own recording game.rec"},
      {"no page named",
       {"game.rec"},
       "Error: --export-html needs a recording and a page to write (see --help)"},
      {"a game of its own besides",
       {"game.rec", "old.html", "--seed", "4"},
       "Error: --export-html takes the game from its file and refuses --seed"},
  };
  const std::set<std::string> before = names_in(dir.path());
  const std::string recording = read_text(dir.path() + "/game.rec");
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> args = {"--export-html"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const RunResult run = run_in(dir, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, r.error + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(names_in(dir.path()), before);
    EXPECT_EQ(read_text(dir.path() + "/old.html"), "the page that was there");
    EXPECT_EQ(read_text(dir.path() + "/game.rec"), recording);
  }
  EXPECT_TRUE(names_in(dir.path() + "/folder").empty());
  /* A folder this user may not write in; root may write anywhere. */
  if (geteuid() != 0) {
    const RunResult run = run_in(dir, {"--export-html", "game.rec", "locked/game.html"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: Cannot write locked/game.html: Permission denied\n");
  }
  EXPECT_TRUE(names_in(dir.path() + "/locked").empty());
  std::filesystem::permissions(dir.path() + "/locked", std::filesystem::perms::owner_all);
}

/* A page written over the game's own files would wipe what they keep:
 * each is refused in every form of its name, and left as it was. */
TEST(ExportHtml, APageInPlaceOfTheGamesOwnFilesIsRefused)
{
  const Scripted game = first_lost_walk(12, 60);
  ASSERT_FALSE(game.steps.empty());
  TempDir dir;
  dir.write("game.rec", recording_text(game.seed, game.monsters, keys_of(game)));
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/.qovarn"));
  const std::string scores = "2025-03-04T21:07:42+0100 seed 2027 won kills 8 turns 312 depth 1\n";
  dir.write(".qovarn/scores", scores);
  dir.write(".qovarn/game", "a saved game");
  dir.write(".qovarn/game.2", "a game saved beside it");
  dir.write(".qovarn/dungeon", "a saved level");
  ASSERT_EQ(symlink(".qovarn/game.2", (dir.path() + "/link.html").c_str()), 0);
  const struct {
    const char *page;
    const char *what;
  } cases[] = {
      {".qovarn/scores", "scores file"},
      {".qovarn/../.qovarn/game", "saved game file"},
      {"link.html", "game saved beside the saved game"},
      {".qovarn/game.lock", "saved game's lock"},
      {".qovarn/dungeon", "saved level"},
  };
  const std::set<std::string> before = names_in(dir.path() + "/.qovarn");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.page);
    const RunResult run = run_in(dir, {"--export-html", "game.rec", c.page});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              std::string("Error: Cannot write ") + c.page + ": it is the game's " + c.what + "\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(names_in(dir.path() + "/.qovarn"), before);
  EXPECT_EQ(read_text(dir.path() + "/.qovarn/scores"), scores);
  EXPECT_EQ(read_text(dir.path() + "/.qovarn/game"), "a saved game");
  EXPECT_EQ(read_text(dir.path() + "/.qovarn/game.2"), "a game saved beside it");
  EXPECT_EQ(read_text(dir.path() + "/.qovarn/dungeon"), "a saved level");
}

TEST(ExportHtml, APageCutShortByAFileSizeLimitLeavesNothing)
{
  /* The limit stops the page a few kilobytes in; its signal, which would
   * kill the program, is ignored, so the write is told that the file is
   * too large. The page that was there stays, and nothing is left beside
   * it. */
  const Scripted game = first_lost_walk(12, 60);
  ASSERT_FALSE(game.steps.empty());
  TempDir dir;
  dir.write("game.rec", recording_text(game.seed, game.monsters, keys_of(game)));
  dir.write("game.html", "the page that was there");
  const std::set<std::string> before = names_in(dir.path());
  const RunResult run = run_program(
      {"/bin/sh", "-c", "ulimit -f 4; exec \"$0\" --export-html game.rec game.html", QOVARN},
      environment({"HOME"}, {"HOME=" + dir.path()}), dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Error: Cannot write game.html: File too large\n");
  EXPECT_EQ(names_in(dir.path()), before);
  EXPECT_EQ(read_text(dir.path() + "/game.html"), "the page that was there");
}

TEST(ExportHtml, ALongGameMakesASmallPage)
{
  /* 10,000 keys of walking to and fro and resting, with one monster (not
   * a smart one) that lives through them; then a quit. Beyond what a page
   * of the same game's first key holds (the player, and the game that
   * plays on), 50 bytes a key. */
  constexpr size_t KEYS = 10000;
  constexpr size_t BYTES_A_KEY = 50;
  const std::string pattern = "hhhhllll.";
  uint32_t seed = 0;
  std::vector<int> keys;
  for (uint32_t candidate = 1; candidate < 300 && seed == 0; candidate++) {
    game_t g;
    ASSERT_TRUE(game_start(&g, candidate, 1, false));
    /* A smart monster's distance maps would make the search slow. */
    if (g.monster_count == 0 || (g.monster_data[0].characteristics & NPC_SMART)) {
      game_end(&g);
      continue;
    }
    keys.clear();
    while (keys.size() < KEYS && g.state == GAME_PLAYING) {
      keys.push_back(pattern[keys.size() % pattern.size()]);
      game_command(&g, command_for_key(keys.back()));
    }
    seed = g.state == GAME_PLAYING ? candidate : 0;
    game_end(&g);
  }
  ASSERT_NE(seed, 0u) << "no seed lives through the keys";
  keys.push_back(QUIT_KEY);
  TempDir dir;
  dir.write("long.rec", recording_text(seed, 1, keys));
  const RunResult run = export_page(dir, "long.rec", "long.html");
  ASSERT_EQ(run.status, 0) << run.err;
  const size_t size = std::filesystem::file_size(dir.path() + "/long.html");
  dir.write("short.rec", recording_text(seed, 1, {keys[0], QUIT_KEY}));
  ASSERT_EQ(export_page(dir, "short.rec", "short.html").status, 0);
  const size_t base = std::filesystem::file_size(dir.path() + "/short.html");
  RecordProperty("page_bytes", static_cast<int>(size));
  EXPECT_LT(size, base + BYTES_A_KEY * KEYS) << "bytes for " << keys.size() << " keys";
}

TEST(ExportHtml, TheExportRunsCleanUnderValgrind)
{
#ifndef QOVARN_VALGRIND
  GTEST_SKIP() << "valgrind is not installed, or this is a sanitizer build";
#else
  const Scripted game = first_lost_walk(12, 60);
  ASSERT_FALSE(game.steps.empty());
  TempDir dir;
  dir.write("game.rec", recording_text(game.seed, game.monsters, keys_of(game)));
  /* Memory errors and lost blocks fail the run; ncurses keeps some of its
   * own blocks to the end, which are not the program's. */
  const RunResult run =
      run_program({QOVARN_VALGRIND, "--quiet", "--error-exitcode=99", "--leak-check=full",
                   "--errors-for-leak-kinds=definite,indirect", QOVARN, "--export-html", "game.rec",
                   "game.html"},
                  environment({"HOME"}, {"HOME=" + dir.path()}), dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/game.html"));
#endif
}

/* A blank frame, as the terminal's own colours show it. */
play_screen_t blank_frame()
{
  play_screen_t f;
  for (auto &row : f.cells) {
    for (screen_cell_t &c : row)
      c = {.ch = ' ', .attrs = 0, .fg = CELL_DEFAULT_COLOUR, .bg = CELL_DEFAULT_COLOUR};
  }
  return f;
}

/* Writes text from row y, column x on, wrapping to the next row as the
 * terminal's cursor does. */
void put_text(play_screen_t *f, int y, int x, const std::string &text)
{
  for (size_t i = 0; i < text.size(); i++) {
    const int at = y * PLAY_COLUMNS + x + static_cast<int>(i);
    f->cells[at / PLAY_COLUMNS][at % PLAY_COLUMNS].ch = text[i];
  }
}

Screen rows_of(const play_screen_t &f)
{
  Screen rows;
  for (const auto &row : f.cells) {
    std::string text;
    for (const screen_cell_t &c : row)
      text += c.ch;
    rows.push_back(text);
  }
  return rows;
}

/* Every cell's look as the page shows it, [attributes, foreground,
 * background], row by row: from the spans' classes and the table they
 * name. */
nlohmann::json page_looks(BrowserPage &b)
{
  return b.evaluate("(() => { const out = [];"
                    "  for (const n of document.getElementById('screen').childNodes) {"
                    "    const look = n.nodeType === Node.TEXT_NODE ? 0 : "
                    "Number(/k(\\d+)$/.exec(n.className)[1]);"
                    "    for (const ch of n.textContent) if (ch !== '\\n') out.push(LOOKS[look]);"
                    "  }"
                    "  return out; })()");
}

nlohmann::json looks_of(const play_screen_t &f)
{
  nlohmann::json looks = nlohmann::json::array();
  for (const auto &row : f.cells) {
    for (const screen_cell_t &c : row)
      looks.push_back({c.attrs, c.fg, c.bg});
  }
  return looks;
}

TEST(HtmlPage, FramesComeBackCellForCellWithTheirLooks)
{
  /* Text that would end the page's script or its markup if it were not
   * escaped; looks on the first and the last cell, where a run starts and
   * ends at the edge; a frame with no change at all. */
  std::vector<play_screen_t> frames(4, blank_frame());
  put_text(&frames[0], 0, 0, "</script><b>\"q\" & \\ 'x' <!-- -->");
  frames[0].cells[0][0].attrs = CELL_BOLD;
  frames[0].cells[0][0].fg = 1;
  frames[0].cells[0][0].bg = 4;
  frames[1] = frames[0];
  put_text(&frames[1], 23, 70, "last cell:");
  frames[1].cells[23][79] = {
      .ch = '#', .attrs = CELL_UNDERLINE, .fg = 2, .bg = CELL_DEFAULT_COLOUR};
  frames[1].cells[0][1].attrs = CELL_REVERSE;
  frames[1].cells[0][2] = {.ch = 'd', .attrs = CELL_DIM, .fg = 200, .bg = 17};
  frames[2] = frames[1];
  frames[2].cells[0][0] = blank_frame().cells[0][0];
  put_text(&frames[2], 12, 30, "a run that wraps past the row's end" + std::string(20, '='));
  frames[3] = frames[2];

  TempDir dir;
  const std::string path = dir.path() + "/frames.html";
  {
    FILE *out = fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    html_page_t *p = html_page_begin(out, "frames <&>");
    ASSERT_NE(p, nullptr);
    for (const play_screen_t &f : frames)
      EXPECT_TRUE(html_page_add_frame(p, &f));
    EXPECT_TRUE(html_page_finish(p, "a caption </p> & more"));
    ASSERT_EQ(fclose(out), 0);
  }
  /* Every word the page's files leave to the writer is written in. */
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  EXPECT_FALSE(std::regex_search(text.str(), std::regex("\\$[A-Z0-9_]+\\$")));
  BrowserPage b;
  for (size_t i = 0; i < frames.size(); i++) {
    SCOPED_TRACE("frame " + std::to_string(i));
    b.open(file_url(path, static_cast<int>(i)));
    EXPECT_TRUE(screen_is(page_rows(b), rows_of(frames[i])));
    EXPECT_EQ(page_looks(b), looks_of(frames[i]));
  }
  EXPECT_EQ(b.evaluate("document.title"), "frames <&>");
  EXPECT_EQ(b.evaluate("document.getElementById('about').textContent"), "a caption </p> & more");
  /* The looks are drawn: bold red on blue, on a dark page the bright red
   * (colour 9) on blue (colour 4) of its palette. */
  b.prefer_colour_scheme("dark");
  b.open(file_url(path, 0));
  EXPECT_EQ(
      b.evaluate("(() => { const s = getComputedStyle(document.querySelector('#screen span'));"
                 "  return [s.color, s.backgroundColor, s.fontWeight]; })()"),
      nlohmann::json({"rgb(255, 95, 95)", "rgb(76, 76, 255)", "700"}));
}

TEST(HtmlPage, AnyFrameOfAVeryLongPageIsShownWhole)
{
  /* So many frames that the player keeps a whole screen less often than
   * one in 64: each frame writes its own number, so a frame shown from
   * the wrong starting screen or with a change too many or too few shows
   * another number. */
  constexpr int FRAMES = 70001;
  TempDir dir;
  const std::string path = dir.path() + "/long.html";
  {
    FILE *out = fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    html_page_t *p = html_page_begin(out, "long");
    ASSERT_NE(p, nullptr);
    play_screen_t f = blank_frame();
    for (int i = 0; i < FRAMES; i++) {
      put_text(&f, 5, 10, "frame " + std::to_string(i) + " ");
      ASSERT_TRUE(html_page_add_frame(p, &f));
    }
    EXPECT_TRUE(html_page_finish(p, "long"));
    ASSERT_EQ(fclose(out), 0);
  }
  BrowserPage b;
  for (int frame : {0, 63, 64, 68, 69, 70, 137, 138, 65535, 65536, FRAMES - 2, FRAMES - 1}) {
    SCOPED_TRACE(frame);
    b.open(file_url(path, frame));
    EXPECT_EQ(page_rows(b)[5].substr(10, 13),
              ("frame " + std::to_string(frame) + "      ").substr(0, 13));
  }
  b.press("ArrowLeft");
  EXPECT_EQ(page_rows(b)[5].substr(10, 12), "frame 69999 ");
}

/* The colour of a CSS rgb() or rgba() value. */
Rgb rgb_of(const std::string &css)
{
  Rgb c = {0, 0, 0};
  EXPECT_EQ(sscanf(css.c_str(), "rgb%*[a](%d, %d, %d", &c.r, &c.g, &c.b) +
                sscanf(css.c_str(), "rgb(%d, %d, %d", &c.r, &c.g, &c.b),
            3)
      << css;
  return c;
}

TEST(HtmlPage, BoldIsTheBrightColourAndEveryColourShowsInEitherScheme)
{
  /* Row y holds colour y (0 to 15) in three looks: plain, bold, dim; row
   * 16 the terminal's own colour reversed, bold and dim. Bold shows colours
   * 0 to 7 as terminals do, as the bright 8 to 15; and every look, light or
   * dark as the visitor's system prefers, at least 3:1 against its
   * background, as is all the page's own text. */
  play_screen_t f = blank_frame();
  const uint8_t attrs[] = {0, CELL_BOLD, CELL_DIM};
  for (int y = 0; y < 17; y++) {
    for (int a = 0; a < 3; a++) {
      const uint8_t look = y == 16 && a == 0 ? CELL_REVERSE : attrs[a];
      f.cells[y][a] = {
          .ch = 'x', .attrs = look, .fg = static_cast<int16_t>(y < 16 ? y : -1), .bg = -1};
    }
  }
  TempDir dir;
  const std::string path = dir.path() + "/colours.html";
  {
    FILE *out = fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    html_page_t *p = html_page_begin(out, "colours");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(html_page_add_frame(p, &f));
    EXPECT_TRUE(html_page_finish(p, "colours"));
    ASSERT_EQ(fclose(out), 0);
  }
  for (const char *scheme : {"light", "dark"}) {
    SCOPED_TRACE(scheme);
    BrowserPage b;
    b.prefer_colour_scheme(scheme);
    b.open(file_url(path, 0));
    /* [colour, background] of each span, in order: row by row, plain,
     * bold, dim. */
    const auto spans = b.evaluate("[...document.querySelectorAll('#screen span')].map((n) => {"
                                  "  const s = getComputedStyle(n);"
                                  "  return [s.color, s.backgroundColor]; })")
                           .get<std::vector<std::vector<std::string>>>();
    ASSERT_EQ(spans.size(), 17u * 3);
    const auto colour = [&](int y, int a) { return spans[static_cast<size_t>(y * 3 + a)][0]; };
    for (int y = 0; y < 17; y++) {
      for (int a = 0; a < 3; a++) {
        SCOPED_TRACE("colour " + std::to_string(y) + ", look " + std::to_string(a));
        const std::vector<std::string> &cell = spans[static_cast<size_t>(y * 3 + a)];
        EXPECT_GE(contrast(rgb_of(cell[0]), rgb_of(cell[1])), 3.0) << cell[0] << " on " << cell[1];
      }
      if (y < 8) {
        EXPECT_EQ(colour(y, 1), colour(y + 8, 0)) << "bold " << y << " is not bright";
        EXPECT_NE(colour(y, 1), colour(y, 0));
      }
    }
    const auto text =
        b.evaluate("['h1', '#help', '#about', '#position', '#play'].map((q) => {"
                   "  const n = document.querySelector(q); let bg = 'rgba(0, 0, 0, 0)';"
                   "  for (let e = n; e && bg === 'rgba(0, 0, 0, 0)'; e = e.parentElement)"
                   "    bg = getComputedStyle(e).backgroundColor;"
                   "  return [q, getComputedStyle(n).color, bg]; })")
            .get<std::vector<std::vector<std::string>>>();
    for (const std::vector<std::string> &t : text)
      EXPECT_GE(contrast(rgb_of(t[1]), rgb_of(t[2])), 4.5)
          << t[0] << ": " << t[1] << " on " << t[2];
  }
}

} // namespace
