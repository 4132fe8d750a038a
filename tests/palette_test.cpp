/*
 * The palettes: every colour legible against its background with the
 * common terminal emulator's colours, who is who told apart, memory told
 * from sight with colour and without; and what COLORFGBG and a terminal's
 * answer say of the background.
 */
#include "palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "xterm_palette.h"

namespace {

/* Every palette the game can choose, named. */
struct Case {
  std::string name;
  background_t bg;
  int colours;
  bool has_dim;
};

std::vector<Case> every_palette()
{
  std::vector<Case> cases;
  for (background_t bg : {BACKGROUND_UNKNOWN, BACKGROUND_DARK, BACKGROUND_LIGHT}) {
    for (int colours : {0, 8, 16, 256}) {
      for (bool dim : {true, false}) {
        const char *b = bg == BACKGROUND_LIGHT  ? "light"
                        : bg == BACKGROUND_DARK ? "dark"
                                                : "unknown";
        cases.push_back(
            {std::string(b) + ", " + std::to_string(colours) + " colours" + (dim ? "" : ", no dim"),
             bg, colours, dim});
      }
    }
  }
  return cases;
}

bool same(const cell_look_t &a, const cell_look_t &b)
{
  return a.colour == b.colour && a.attrs == b.attrs;
}

/* The backgrounds a palette for bg must show on, as light or not: both
 * when nothing says which the terminal has. */
std::vector<bool> backgrounds_of(background_t bg)
{
  if (bg == BACKGROUND_UNKNOWN)
    return {true, false};
  return {bg == BACKGROUND_LIGHT};
}

double contrast_on(const cell_look_t &look, bool light)
{
  return contrast(shown_colour(look.colour, (look.attrs & LOOK_BOLD) != 0, light),
                  light ? LIGHT_BACKGROUND : DARK_BACKGROUND);
}

TEST(Palette, EveryColourIsAtLeastThreeToOneOnItsBackground)
{
  for (const Case &c : every_palette()) {
    SCOPED_TRACE(c.name);
    const palette_t p = palette_for(c.bg, c.colours, c.has_dim);
    std::vector<std::pair<std::string, cell_look_t>> looks = {
        {"player", p.player}, {"stairs", p.stairs}, {"sight", p.sight}, {"memory", p.memory}};
    for (int kind = 0; kind < 8; kind++) {
      looks.push_back({"monster kind " + std::to_string(kind), p.monsters[kind]});
      /* Out of sight, as the whole level revealed shows it. */
      cell_look_t unseen = p.monsters[kind];
      unseen.attrs |= p.unseen_monster;
      looks.push_back({"monster kind " + std::to_string(kind) + " out of sight", unseen});
    }
    for (const auto &[name, look] : looks) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(look.colour == LOOK_DEFAULT || look.colour == LOOK_OWN || c.colours >= 8);
      EXPECT_LT(look.colour, c.colours >= 8 ? c.colours : 0);
      /* Dimming darkens, which on a light background is no dimming. */
      if (c.bg != BACKGROUND_DARK || !c.has_dim) {
        EXPECT_FALSE(look.attrs & LOOK_DIM);
      }
      if (look.colour == LOOK_OWN)
        continue;
      for (bool light : backgrounds_of(c.bg)) {
        EXPECT_GE(contrast_on(look, light), 3.0)
            << "colour " << look.colour << " on " << (light ? "white" : "black");
      }
    }
    /* The player in the terminal's own colour, never a white of ours. */
    EXPECT_EQ(p.player.colour, LOOK_DEFAULT);
  }
}

TEST(Palette, ABackgroundNobodyReportsGetsColoursThatShowOnWhiteAndOnBlack)
{
  /* Looks of the palette for a background nobody reports, and their
   * contrast on xterm's white and on its black, at the least (rounded
   * down). */
  enum { PLAYER = -1, STAIRS = -2, MEMORY = -3 }; /* else a monster's kind */
  struct Row {
    int colours;
    int which;
    int16_t colour;
    uint8_t attrs;
    double on_white, on_black;
  };
  const Row rows[] = {
      {8, PLAYER, LOOK_DEFAULT, LOOK_REVERSE, 21.0, 16.6},
      {8, STAIRS, LOOK_DEFAULT, LOOK_BOLD, 21.0, 16.6},
      {8, 0, LOOK_DEFAULT, 0, 21.0, 16.6},
      {8, 1, 4, LOOK_BOLD, 4.7, 4.4}, /* bright blue */
      {8, 2, 5, 0, 4.6, 4.4},
      {8, 3, 1, 0, 5.8, 3.5},
      {8, 4, LOOK_DEFAULT, LOOK_BOLD, 21.0, 16.6},
      {8, 5, 4, LOOK_BOLD | LOOK_REVERSE, 4.7, 4.4},
      {8, 6, 5, LOOK_BOLD, 3.1, 6.6},
      {8, 7, 1, LOOK_BOLD, 3.9, 5.2},
      {8, MEMORY, 0, LOOK_BOLD, 3.9, 5.2}, /* grey */
      {16, 1, 12, 0, 4.7, 4.4},
      {16, 5, 12, LOOK_BOLD, 4.7, 4.4},
      {16, MEMORY, 8, 0, 3.9, 5.2},
      {256, PLAYER, LOOK_DEFAULT, LOOK_BOLD, 21.0, 16.6},
      {256, STAIRS, 30, LOOK_BOLD, 4.3, 4.8},
      {256, 0, 28, 0, 4.7, 4.4},
      {256, 1, 130, 0, 4.7, 4.4},
      {256, 2, 164, 0, 4.3, 4.8},
      {256, 3, 196, 0, 3.9, 5.2},
      {256, 7, 196, LOOK_BOLD, 3.9, 5.2},
      {256, MEMORY, 244, 0, 3.9, 5.3},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::to_string(r.colours) + " colours, look " + std::to_string(r.which));
    const palette_t p = palette_for(BACKGROUND_UNKNOWN, r.colours, true);
    const cell_look_t look = r.which == PLAYER   ? p.player
                             : r.which == STAIRS ? p.stairs
                             : r.which == MEMORY ? p.memory
                                                 : p.monsters[r.which];
    EXPECT_EQ(look.colour, r.colour);
    EXPECT_EQ(look.attrs, r.attrs);
    EXPECT_GE(contrast_on(look, true), r.on_white);
    EXPECT_GE(contrast_on(look, false), r.on_black);
  }
}

TEST(Palette, WhoIsWhoAndMemoryAreToldApart)
{
  for (const Case &c : every_palette()) {
    SCOPED_TRACE(c.name);
    const palette_t p = palette_for(c.bg, c.colours, c.has_dim);
    EXPECT_EQ(p.colour, c.colours >= 8);
    EXPECT_FALSE(same(p.memory, p.sight)) << "memory looks like sight";
    EXPECT_FALSE(same(p.player, p.sight)) << "the player does not stand out";
    EXPECT_FALSE(same(p.player, p.memory));
    EXPECT_NE(p.memory_word, nullptr);
    if (!p.colour)
      continue;
    EXPECT_FALSE(same(p.stairs, p.sight));
    EXPECT_FALSE(same(p.player, p.stairs));
    for (const cell_look_t &m : p.monsters)
      EXPECT_FALSE(same(p.player, m)) << "a monster looks like the player";
    /* Four hues by the smart and telepathic bits, and a tunneller of each
     * brighter than the rest of its hue. */
    for (int a = 0; a < 4; a++) {
      for (int b = a + 1; b < 4; b++)
        EXPECT_FALSE(same(p.monsters[a], p.monsters[b])) << "kinds " << a << " and " << b;
      EXPECT_FALSE(same(p.monsters[a], p.monsters[a | 4])) << "kind " << a << " tunnelling";
      EXPECT_TRUE(p.monsters[a | 4].attrs & LOOK_BOLD);
    }
    /* The erratic bit is no part of a kind's look: the caller masks it. */
  }
}

TEST(Palette, ADarkBackgroundKeepsTheBasicHuesAndDimsMemory)
{
  /* The look players know from a dark terminal, as the help screen names
   * it: green, yellow, magenta, red; bright cyan staircases. */
  const palette_t p = palette_for(BACKGROUND_DARK, 256, true);
  const int16_t hues[4] = {2, 3, 5, 1};
  for (int kind = 0; kind < 8; kind++) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(p.monsters[kind].colour, hues[kind & 3]);
    EXPECT_EQ(p.monsters[kind].attrs, (kind & 4) ? LOOK_BOLD : 0);
  }
  EXPECT_EQ(p.stairs.colour, 6);
  EXPECT_EQ(p.memory.colour, LOOK_OWN);
  EXPECT_EQ(p.memory.attrs, LOOK_DIM);
  EXPECT_STREQ(p.memory_word, "dim");
  /* Light, memory is a grey that shows there, whatever the colours. */
  for (int colours : {8, 16, 256}) {
    SCOPED_TRACE(colours);
    const palette_t l = palette_for(BACKGROUND_LIGHT, colours, true);
    const Rgb grey = shown_colour(l.memory.colour, (l.memory.attrs & LOOK_BOLD) != 0, true);
    EXPECT_TRUE(grey.r == grey.g && grey.g == grey.b && grey.r > 0 && grey.r < 255);
    EXPECT_STREQ(l.memory_word, "grey");
  }
}

TEST(Palette, ColorfgbgSaysWhatItsLastFieldSays)
{
  struct Row {
    const char *name;
    const char *value;
    background_t want;
  };
  const Row rows[] = {
      {"black on white", "0;15", BACKGROUND_LIGHT},
      {"white on black", "15;0", BACKGROUND_DARK},
      {"light grey, the bright colours' edge", "0;7", BACKGROUND_LIGHT},
      {"dark grey", "15;8", BACKGROUND_DARK},
      {"cyan, the last of the dark ones", "0;6", BACKGROUND_DARK},
      {"bright red", "0;9", BACKGROUND_LIGHT},
      {"three fields, the last counts", "15;default;0", BACKGROUND_DARK},
      {"three fields, light", "0;default;15", BACKGROUND_LIGHT},
      {"the default", "default;default", BACKGROUND_UNKNOWN},
      {"no background", "15;", BACKGROUND_UNKNOWN},
      {"no semicolon", "15", BACKGROUND_UNKNOWN},
      {"past the 16 colours", "0;16", BACKGROUND_UNKNOWN},
      {"a sign", "0;-1", BACKGROUND_UNKNOWN},
      {"trailing text", "0;15x", BACKGROUND_UNKNOWN},
      {"empty", "", BACKGROUND_UNKNOWN},
      {"unset", nullptr, BACKGROUND_UNKNOWN},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(background_from_colorfgbg(r.value), r.want);
  }
}

TEST(Palette, TheTerminalsAnswerSaysHowLightItsBackgroundIs)
{
  struct Row {
    const char *name;
    std::string answer;
    background_t want;
  };
  const Row rows[] = {
      {"white, ended by ESC \\", "\033]11;rgb:ffff/ffff/ffff\033\\", BACKGROUND_LIGHT},
      {"black, ended by BEL", "\033]11;rgb:0000/0000/0000\a", BACKGROUND_DARK},
      {"two digits a component", "\033]11;rgb:ff/ff/ff\a", BACKGROUND_LIGHT},
      {"one digit a component", "\033]11;rgb:f/f/f\a", BACKGROUND_LIGHT},
      {"a dark purple", "\033]11;rgb:3030/0a0a/2424\a", BACKGROUND_DARK},
      {"a pale yellow, mostly green's light", "\033]11;rgb:ffff/ffff/dddd\a", BACKGROUND_LIGHT},
      /* Grey 117 gives black and white text nearly the same contrast,
       * white's a little more; grey 119 black's. */
      {"grey just dark of even", "\033]11;rgb:7575/7575/7575\a", BACKGROUND_DARK},
      {"grey just light of even", "\033]11;rgb:7777/7777/7777\a", BACKGROUND_LIGHT},
      {"green counts most", "\033]11;rgb:0000/ffff/0000\a", BACKGROUND_LIGHT},
      {"blue counts least", "\033]11;rgb:0000/0000/ffff\a", BACKGROUND_DARK},
      {"not ended", "\033]11;rgb:ffff/ffff/ffff", BACKGROUND_UNKNOWN},
      {"ESC without its backslash", "\033]11;rgb:ffff/ffff/ffff\033", BACKGROUND_UNKNOWN},
      {"five digits", "\033]11;rgb:fffff/ffff/ffff\a", BACKGROUND_UNKNOWN},
      {"a component missing", "\033]11;rgb:ffff/ffff\a", BACKGROUND_UNKNOWN},
      {"an empty component", "\033]11;rgb:ffff//ffff\a", BACKGROUND_UNKNOWN},
      {"not hexadecimal", "\033]11;rgb:ffff/gggg/ffff\a", BACKGROUND_UNKNOWN},
      {"the foreground's answer", "\033]10;rgb:ffff/ffff/ffff\a", BACKGROUND_UNKNOWN},
      {"another colour form", "\033]11;rgba:ffff/ffff/ffff/ffff\a", BACKGROUND_UNKNOWN},
      {"nothing", "", BACKGROUND_UNKNOWN},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(background_from_answer(r.answer.data(), r.answer.size()), r.want);
  }
  /* Only the bytes given are read: the answer cut short is no answer. */
  const std::string white = "\033]11;rgb:ffff/ffff/ffff\a";
  EXPECT_EQ(background_from_answer(white.data(), white.size() - 1), BACKGROUND_UNKNOWN);
}

} // namespace
