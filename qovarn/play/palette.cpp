/*
 * The looks of the game's cells. A monster's hue says how it finds the
 * player (its smart and telepathic bits) and a brighter or bolder shade of
 * it says that it tunnels; the staircases have a hue of their own; the
 * player is drawn bold in the terminal's own foreground, which shows on
 * whatever background the terminal has, and reversed where that look is
 * taken. Cells out of sight are dimmed where dim shows (on a dark
 * background), and grey elsewhere: dimming darkens, so on a light
 * background it would draw memory as dark as sight. A monster out of sight
 * (drawn only when the whole level is revealed) keeps its own look and is
 * underlined, so that its hue and its contrast stay.
 *
 * The colours were chosen against the common terminal emulator's standard
 * palette, black and white as the two backgrounds: each is at least 3:1
 * against its background, counting bold text in colours 0 to 7 as the
 * bright colour 8 to 15 that such terminals show it in. On a light
 * background green, yellow and cyan are too pale in the 16 colours, so
 * terminals of 8 or 16 colours use the four that are dark enough there,
 * and those of 256 take deep shades of every hue from the colour cube.
 * When nobody says which background the terminal has, every colour is a
 * middle one, at least 3:1 against white and against black alike: the
 * terminal's own foreground, red, magenta and bright blue, or mid shades
 * of the four hues from the cube, and grey memory.
 */
#include "palette.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

/* The terminal's colour numbers used below. */
static constexpr int16_t BLACK = 0;
static constexpr int16_t RED = 1;
static constexpr int16_t GREEN = 2;
static constexpr int16_t YELLOW = 3;
static constexpr int16_t BLUE = 4;
static constexpr int16_t MAGENTA = 5;
static constexpr int16_t CYAN = 6;
static constexpr int16_t BRIGHT_BLACK = 8; /* the grey of a 16-colour terminal */
static constexpr int16_t BRIGHT_BLUE = 12;
/* From the colour cube, deep enough for a white background. */
static constexpr int16_t CUBE_DEEP_GREEN = 22;
static constexpr int16_t CUBE_GREEN = 28; /* (0, 135, 0): 4.5:1 on black, 4.7:1 on white */
static constexpr int16_t CUBE_TEAL = 30;  /* (0, 135, 135): 4.8:1 and 4.4:1 */
static constexpr int16_t CUBE_DEEP_MAGENTA = 90;
static constexpr int16_t CUBE_DEEP_ORANGE = 94;
static constexpr int16_t CUBE_RED = 124;
static constexpr int16_t CUBE_ORANGE = 130; /* (175, 95, 0): 4.5:1 and 4.7:1 */
static constexpr int16_t CUBE_GOLD = 136;
static constexpr int16_t CUBE_MAGENTA = 164;    /* (215, 0, 215): 4.9:1 and 4.3:1 */
static constexpr int16_t CUBE_BRIGHT_RED = 196; /* (255, 0, 0): 5.3:1 and 4.0:1 */
static constexpr int16_t GREY_50 = 244; /* (128, 128, 128): 3.9:1 on white, 5.3:1 on black */
static constexpr int16_t DEFAULT = LOOK_DEFAULT;

/* Colours a terminal needs for the cube's shades and its greys. */
static constexpr int FULL_COLOURS = 256;
/* Colours a terminal needs for a grey of its own (bright black). */
static constexpr int SIXTEEN_COLOURS = 16;

static constexpr uint8_t PLAIN = 0;
static constexpr uint8_t BOLD = LOOK_BOLD;

/* A monster's look and its tunnelling look, by its smart and telepathic
 * bits. */
struct hue {
  cell_look_t plain;
  cell_look_t tunnelling;
};
static constexpr hue DARK_HUES[4] = {{{GREEN, PLAIN}, {GREEN, BOLD}},
                                     {{YELLOW, PLAIN}, {YELLOW, BOLD}},
                                     {{MAGENTA, PLAIN}, {MAGENTA, BOLD}},
                                     {{RED, PLAIN}, {RED, BOLD}}};
static constexpr hue LIGHT_HUES[4] = {{{DEFAULT, PLAIN}, {DEFAULT, BOLD}},
                                      {{BLUE, PLAIN}, {BLUE, BOLD}},
                                      {{MAGENTA, PLAIN}, {MAGENTA, BOLD}},
                                      {{RED, PLAIN}, {RED, BOLD}}};
static constexpr hue LIGHT_FULL_HUES[4] = {{{CUBE_DEEP_GREEN, PLAIN}, {CUBE_GREEN, BOLD}},
                                           {{CUBE_DEEP_ORANGE, PLAIN}, {CUBE_GOLD, BOLD}},
                                           {{CUBE_DEEP_MAGENTA, PLAIN}, {CUBE_MAGENTA, BOLD}},
                                           {{CUBE_RED, PLAIN}, {CUBE_BRIGHT_RED, BOLD}}};
/* Either background, 8 colours: blue shows on black only bright, so the
 * smart ones are bold, and the smart tunnellers reversed as well: their
 * digit in the background's colour on bright blue, which shows on both. */
static constexpr hue EITHER_HUES[4] = {
    {{DEFAULT, PLAIN}, {DEFAULT, BOLD}},
    {{BLUE, BOLD}, {BLUE, static_cast<uint8_t>(BOLD | LOOK_REVERSE)}},
    {{MAGENTA, PLAIN}, {MAGENTA, BOLD}},
    {{RED, PLAIN}, {RED, BOLD}}};
/* Either background, 16 colours: bright blue is a colour of its own. */
static constexpr hue EITHER_16_HUES[4] = {{{DEFAULT, PLAIN}, {DEFAULT, BOLD}},
                                          {{BRIGHT_BLUE, PLAIN}, {BRIGHT_BLUE, BOLD}},
                                          {{MAGENTA, PLAIN}, {MAGENTA, BOLD}},
                                          {{RED, PLAIN}, {RED, BOLD}}};
/* Either background, 256 colours: one middle shade of each hue, bold for
 * the tunnellers; a brighter shade would fall under 3:1 on white. */
static constexpr hue EITHER_FULL_HUES[4] = {{{CUBE_GREEN, PLAIN}, {CUBE_GREEN, BOLD}},
                                            {{CUBE_ORANGE, PLAIN}, {CUBE_ORANGE, BOLD}},
                                            {{CUBE_MAGENTA, PLAIN}, {CUBE_MAGENTA, BOLD}},
                                            {{CUBE_BRIGHT_RED, PLAIN}, {CUBE_BRIGHT_RED, BOLD}}};

/* The monster bits that pick a look, and the one that brightens it. */
static constexpr uint32_t HUE_BITS = 0x3;
static constexpr uint32_t TUNNEL_BIT = 0x4;

/* A grey that shows on either background: colour 8 where there is one,
 * else black drawn bold, which those terminals show as colour 8. */
static cell_look_t grey(int colours)
{
  if (colours >= FULL_COLOURS)
    return {.colour = GREY_50, .attrs = 0};
  if (colours >= SIXTEEN_COLOURS)
    return {.colour = BRIGHT_BLACK, .attrs = 0};
  return {.colour = BLACK, .attrs = LOOK_BOLD};
}

/* Without colour: dim memory where dim shows, else bold sight and
 * underlined memory, with the player reversed to stand out from sight. */
static palette_t plain_palette(bool dim_shows)
{
  palette_t p = {};
  const cell_look_t plain = {.colour = LOOK_DEFAULT, .attrs = 0};
  const cell_look_t bold = {.colour = LOOK_DEFAULT, .attrs = LOOK_BOLD};
  p.colour = false;
  p.sight = dim_shows ? plain : bold;
  p.player = dim_shows ? bold : cell_look_t{.colour = LOOK_DEFAULT, .attrs = LOOK_REVERSE};
  p.stairs = p.sight;
  for (cell_look_t &m : p.monsters)
    m = p.sight;
  p.memory = {.colour = LOOK_DEFAULT,
              .attrs = static_cast<uint8_t>(dim_shows ? LOOK_DIM : LOOK_UNDERLINE)};
  p.unseen_monster = LOOK_UNDERLINE;
  p.memory_word = dim_shows ? "dim" : "underlined";
  return p;
}

/* The monsters' looks for a background bg in colours colours. */
static const hue *hues_for(background_t bg, int colours)
{
  if (bg == BACKGROUND_DARK)
    return DARK_HUES;
  if (bg == BACKGROUND_LIGHT)
    return colours >= FULL_COLOURS ? LIGHT_FULL_HUES : LIGHT_HUES;
  return colours >= FULL_COLOURS      ? EITHER_FULL_HUES
         : colours >= SIXTEEN_COLOURS ? EITHER_16_HUES
                                      : EITHER_HUES;
}

palette_t palette_for(background_t bg, int colours, bool has_dim)
{
  /* Dim shows only on a background known to be dark. */
  const bool dim_shows = has_dim && bg == BACKGROUND_DARK;
  if (colours < 8)
    return plain_palette(dim_shows);
  palette_t p = {};
  p.colour = true;
  const hue *hues = hues_for(bg, colours);
  /* Where the tunnelling wanderers are the terminal's own colour in bold,
   * the player is reversed instead, to stay unlike anyone else. */
  p.player = {.colour = LOOK_DEFAULT,
              .attrs = static_cast<uint8_t>(hues[0].tunnelling.colour == DEFAULT ? LOOK_REVERSE
                                                                                 : LOOK_BOLD)};
  p.sight = {.colour = LOOK_DEFAULT, .attrs = 0};
  const bool full = colours >= FULL_COLOURS;
  const int16_t stairs = bg == BACKGROUND_DARK ? CYAN : full ? CUBE_TEAL : DEFAULT;
  p.stairs = {.colour = stairs, .attrs = LOOK_BOLD};
  for (uint32_t kind = 0; kind < 8; kind++) {
    const hue &h = hues[kind & HUE_BITS];
    p.monsters[kind] = (kind & TUNNEL_BIT) != 0 ? h.tunnelling : h.plain;
  }
  p.memory = dim_shows ? cell_look_t{.colour = LOOK_OWN, .attrs = LOOK_DIM} : grey(colours);
  p.unseen_monster = LOOK_UNDERLINE;
  p.memory_word = dim_shows ? "dim" : "grey";
  return p;
}

background_t background_from_colorfgbg(const char *value)
{
  if (!value)
    return BACKGROUND_UNKNOWN;
  const char *last = strrchr(value, ';');
  if (!last || last[1] == '\0')
    return BACKGROUND_UNKNOWN;
  char *end = nullptr;
  const long n = strtol(last + 1, &end, 10);
  if (*end != '\0' || last[1] < '0' || last[1] > '9' || n > 15)
    return BACKGROUND_UNKNOWN;
  /* The convention the terminals that set it follow: the first seven
   * colours and grey are dark, light grey and the bright ones light. */
  return n <= CYAN || n == BRIGHT_BLACK ? BACKGROUND_DARK : BACKGROUND_LIGHT;
}

/* One component of an answer, "1" to "ffff", as 0 to 1; at *p, which then
 * steps past it and the character that ends it, which must be end. False
 * when the component is not as that. */
static bool answer_component(const char **p, const char *stop, char end, double *value)
{
  unsigned n = 0;
  int digits = 0;
  for (; *p < stop && digits < 5; ++*p, digits++) {
    const char c = **p;
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0)
      break;
    n = n * 16 + static_cast<unsigned>(d);
  }
  if (digits < 1 || digits > 4 || *p >= stop || **p != end)
    return false;
  ++*p;
  *value = n / (std::pow(16.0, digits) - 1);
  return true;
}

/* A component of the screen's colour as the light it gives, 0 to 1. */
static double linear(double c)
{
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

background_t background_from_answer(const char *answer, size_t length)
{
  static const char HEAD[] = "\033]11;rgb:";
  const size_t head = sizeof HEAD - 1;
  if (length < head || memcmp(answer, HEAD, head) != 0)
    return BACKGROUND_UNKNOWN;
  const char *p = answer + head;
  const char *stop = answer + length;
  double r = 0;
  double g = 0;
  double b = 0;
  /* The blue component ends the colour: BEL, or ESC then '\'. */
  if (!answer_component(&p, stop, '/', &r) || !answer_component(&p, stop, '/', &g))
    return BACKGROUND_UNKNOWN;
  const char *blue = p;
  if (!answer_component(&p, stop, '\a', &b)) {
    p = blue;
    if (!answer_component(&p, stop, '\033', &b) || p >= stop || *p != '\\')
      return BACKGROUND_UNKNOWN;
  }
  /* Light when black text stands out on it better than white would. */
  const double luminance = 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  constexpr double EVEN = 0.1791; /* (L + 0.05)^2 = 0.05 * 1.05: both contrasts equal */
  return luminance > EVEN ? BACKGROUND_LIGHT : BACKGROUND_DARK;
}
