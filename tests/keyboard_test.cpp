/*
 * The keyboard in a real terminal (a tmux pane of its own): the bytes that
 * xterm, tmux and screen, rxvt and the Linux console send for the keys of
 * the moves reach those moves whatever the program's TERM says; a sequence
 * that stands for no key is one unknown key, taking no time and never
 * recorded; Escape alone leaves help, the history and the quit question.
 * What the game took is read back from its recording.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game_rules.h"
#include "keys.h"
#include "qovarn_terminal.h"
#include "recording.h"
#include "seed_search.h"
#include "temp_dir.h"
#include "tmux_screen.h"

#include <curses.h> /* the key codes only */

namespace {

/* The terminal types the game is run under: each binds some of the
 * sequences below to other keys, or to none. */
const char *const TERMS[] = {"xterm-256color", "tmux-256color", "screen", "rxvt",
                             "linux",          "vt100",         "vt220"};

/* What a terminal sends, and the key the game must take it as;
 * DROPPED_KEY when it must take none. */
struct Sent {
  const char *name;
  std::string bytes;
  int key;
};

// clang-format off
const Sent SENT[] = {
    {"xterm Home", "\033[H", KEY_HOME},              {"xterm Home, application", "\033OH", KEY_HOME},
    {"xterm End", "\033[F", KEY_END},                {"xterm End, application", "\033OF", KEY_END},
    {"tmux, screen and Linux Home", "\033[1~", KEY_HOME},
    {"tmux, screen and Linux End", "\033[4~", KEY_END},
    {"rxvt Home", "\033[7~", KEY_HOME},              {"rxvt End", "\033[8~", KEY_END},
    {"Page Up", "\033[5~", KEY_PPAGE},               {"Page Down", "\033[6~", KEY_NPAGE},
    {"Up", "\033[A", KEY_UP},                        {"Down, application", "\033OB", KEY_DOWN},
    {"Right", "\033[C", KEY_RIGHT},                  {"Left, application", "\033OD", KEY_LEFT},
    {"keypad 5, Num Lock off", "\033[E", KEY_B2},    {"keypad 5, application", "\033OE", KEY_B2},
    {"Linux keypad 5", "\033[G", KEY_B2},
    {"an unknown sequence with digits", "\033[55;9~", DROPPED_KEY},
    {"keypad 7", "\033Ow", KEY_A1},  {"keypad 8", "\033Ox", KEY_UP},    {"keypad 9", "\033Oy", KEY_A3},
    {"keypad 4", "\033Ot", KEY_LEFT}, {"keypad 5", "\033Ou", KEY_B2},   {"keypad 6", "\033Ov", KEY_RIGHT},
    {"keypad 1", "\033Oq", KEY_C1},  {"keypad 2", "\033Or", KEY_DOWN},  {"keypad 3", "\033Os", KEY_C3},
    {"xterm Shift-Up", "\033[1;2A", KEY_SR}, {"rxvt Shift-End", "\033[8$", KEY_SEND},
    {"Alt and a digit", "\0339", DROPPED_KEY},
    {"an unknown keypad key", "\033O9u", DROPPED_KEY},
    {"a mouse report", "\033[<0;12;5M", DROPPED_KEY},
    {"a late answer to the background's question", "\033]11;rgb:1111/2222/3333\a", DROPPED_KEY},
};
// clang-format on

const std::string UNKNOWN_KEY = "Unknown key: press ? for help.";

/* The keys of the recording at path; empty when it cannot be read. */
std::vector<int> recorded(const std::string &path)
{
  recording_t r;
  char error[512];
  if (!recording_read(path.c_str(), &r, error, sizeof error)) {
    ADD_FAILURE() << error;
    return {};
  }
  std::vector<int> keys(r.keys, r.keys + r.key_count);
  recording_free(&r);
  return keys;
}

/* The first seed whose game with one monster is still on after keys. */
uint32_t surviving_seed(const std::vector<int> &keys)
{
  const std::optional<uint32_t> found = first_seed([&](uint32_t seed) -> std::optional<uint32_t> {
    game_t g;
    EXPECT_TRUE(game_start(&g, seed, 1, false));
    for (size_t i = 0; i < keys.size() && g.state == GAME_PLAYING; i++)
      game_command(&g, command_for_key(keys[i]));
    const bool on = g.state == GAME_PLAYING;
    game_end(&g);
    return on ? std::optional<uint32_t>(seed) : std::nullopt;
  });
  EXPECT_TRUE(found) << "no seed survives the keys";
  return found.value_or(0);
}

std::string game_args(uint32_t seed)
{
  return "--seed " + std::to_string(seed) + " --monsters 1 --record game.rec";
}

/* Keys as tmux itself sends them, by name, and the letter of the move each
 * must make: what tmux sends depends on the modes the terminal type sets
 * (the keypad sends digits where it is not in application mode), so the
 * moves are compared, not the codes. */
struct Named {
  const char *name;
  char letter;
};
const Named NAMED[] = {
    {"Home", 'y'}, {"End", 'b'}, {"PPage", 'u'}, {"NPage", 'n'}, {"Up", 'k'},    {"Left", 'h'},
    {"KP7", 'y'},  {"KP8", 'k'}, {"KP9", 'u'},   {"KP4", 'h'},   {"KP5", '.'},   {"KP6", 'l'},
    {"KP1", 'b'},  {"KP2", 'j'}, {"KP3", 'n'},   {"S-Up", 'K'},  {"S-End", 'B'},
};

} // namespace

TEST(Keyboard, EachTerminalsKeysReachTheirMovesWhateverTermSays)
{
  std::string bytes;
  std::vector<int> keys;
  for (const Sent &s : SENT) {
    bytes += s.bytes;
    if (s.key != DROPPED_KEY)
      keys.push_back(s.key);
  }
  std::vector<std::string> names;
  std::vector<int> both = keys;
  for (const Named &n : NAMED) {
    names.push_back(n.name);
    both.push_back(n.letter);
  }
  const uint32_t seed = surviving_seed(both);
  for (const char *term : TERMS) {
    SCOPED_TRACE(term);
    TempDir dir;
    QovarnPane t(dir, game_args(seed), 80, 24, {"env", std::string("TERM=") + term});
    ASSERT_TRUE(shows_map(t.wait_for(shows_map))) << t.error_output();
    /* Back to back, as keys typed fast arrive. */
    t.send_bytes(bytes);
    t.send_keys(names);
    t.send_keys({"Q", "y"});
    ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
    const std::vector<int> got = recorded(dir.path() + "/game.rec");
    ASSERT_EQ(got.size(), keys.size() + std::size(NAMED) + 1) << "one key each";
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + keys.size()), keys);
    for (size_t i = 0; i < std::size(NAMED); i++)
      EXPECT_EQ(command_for_key(got[keys.size() + i]), command_for_key(NAMED[i].letter))
          << NAMED[i].name;
    EXPECT_EQ(got.back(), QUIT_KEY);
  }
}

TEST(Keyboard, ASequenceThatStandsForNoKeyIsOneUnknownKeyTakingNoTime)
{
  /* Read a character at a time, the 5 inside would rest. */
  TempDir dir;
  QovarnPane t(dir, game_args(1), 80, 24, {"env", "TERM=xterm-256color"});
  const Screen first = t.wait_for(shows_map);
  ASSERT_TRUE(shows_map(first));
  t.send_bytes("\033[5;55~");
  const Screen s = t.wait_for([](const Screen &now) { return now[0] == row_of(UNKNOWN_KEY); });
  EXPECT_EQ(s[0], row_of(UNKNOWN_KEY)) << show(s);
  EXPECT_EQ(std::vector<std::string>(s.begin() + 1, s.end()),
            std::vector<std::string>(first.begin() + 1, first.end()));
  t.send_keys({"Q", "y"});
  ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
  EXPECT_EQ(recorded(dir.path() + "/game.rec"), std::vector<int>{QUIT_KEY});
}

TEST(Keyboard, EscapeAloneLeavesEachScreenAndInPlayIsAnUnknownKey)
{
  TempDir dir;
  QovarnPane t(dir, game_args(1));
  const Screen first = t.wait_for(shows_map);
  ASSERT_TRUE(shows_map(first));
  struct Row {
    const char *name;
    std::string key;
    std::string top; /* the screen's first row */
  };
  const Row rows[] = {
      {"help", "?", "Qovarn: kill every monster on the level.                  Any key goes back."},
      {"history", "C-p", "Messages, newest last. Any key goes back."},
      {"quit question", "Q", "Really quit? y quits, any other key goes back."},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    t.send_keys({r.key});
    const Screen shown = t.wait_for([&](const Screen &now) { return now[0] == row_of(r.top); });
    EXPECT_EQ(shown[0], row_of(r.top)) << show(shown);
    t.send_keys({"Escape"});
    EXPECT_TRUE(screen_is(t.wait_for(first), first));
  }
  t.send_keys({"Escape"});
  const Screen s = t.wait_for([](const Screen &now) { return now[0] == row_of(UNKNOWN_KEY); });
  EXPECT_EQ(s[0], row_of(UNKNOWN_KEY)) << show(s);
  t.send_keys({"Q", "y"});
  ASSERT_EQ(t.wait_for_exit(), 0) << t.error_output();
  EXPECT_EQ(recorded(dir.path() + "/game.rec"), (std::vector<int>{ESCAPE_KEY, QUIT_KEY}));
}
