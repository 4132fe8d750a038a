#ifndef XTERM_PALETTE_H
#define XTERM_PALETTE_H

/*
 * The colours of the common terminal emulator as it starts, for checking
 * what a screen shows against them: its 16 named colours, the 6 x 6 x 6
 * cube and the 24 greys of colours 16 to 255, and contrast as the web's
 * accessibility guidelines measure it. Written out here, apart from any
 * table the game keeps, so that a wrong colour in the game cannot pass by
 * sharing it.
 */

#include <array>
#include <cmath>

struct Rgb {
  int r, g, b;
};

/* Colour n, 0 to 255. */
inline Rgb xterm_colour(int n)
{
  static constexpr std::array<Rgb, 16> NAMED = {{{0, 0, 0},
                                                 {205, 0, 0},
                                                 {0, 205, 0},
                                                 {205, 205, 0},
                                                 {0, 0, 238},
                                                 {205, 0, 205},
                                                 {0, 205, 205},
                                                 {229, 229, 229},
                                                 {127, 127, 127},
                                                 {255, 0, 0},
                                                 {0, 255, 0},
                                                 {255, 255, 0},
                                                 {92, 92, 255},
                                                 {255, 0, 255},
                                                 {0, 255, 255},
                                                 {255, 255, 255}}};
  if (n < 16)
    return NAMED[static_cast<size_t>(n)];
  if (n >= 232) {
    const int v = 8 + 10 * (n - 232);
    return {v, v, v};
  }
  static constexpr std::array<int, 6> LEVEL = {0, 95, 135, 175, 215, 255};
  const int i = n - 16;
  return {LEVEL[static_cast<size_t>(i / 36)], LEVEL[static_cast<size_t>(i / 6 % 6)],
          LEVEL[static_cast<size_t>(i % 6)]};
}

/* The terminal's own colours in its light (black on white) and its dark
 * (white on black) set-up. */
inline constexpr Rgb LIGHT_BACKGROUND = {255, 255, 255};
inline constexpr Rgb LIGHT_FOREGROUND = {0, 0, 0};
inline constexpr Rgb DARK_BACKGROUND = {0, 0, 0};
inline constexpr Rgb DARK_FOREGROUND = {229, 229, 229};

/* The colour text of colour n (-1: the terminal's own foreground) shows
 * in, bold or not: bold shows colours 0 to 7 as their bright twins. */
inline Rgb shown_colour(int n, bool bold, bool light)
{
  if (n < 0)
    return light ? LIGHT_FOREGROUND : DARK_FOREGROUND;
  return xterm_colour(bold && n < 8 ? n + 8 : n);
}

inline double relative_luminance(Rgb c)
{
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

/* From 1 (the same) to 21 (black and white). */
inline double contrast(Rgb a, Rgb b)
{
  const double la = relative_luminance(a);
  const double lb = relative_luminance(b);
  return (std::fmax(la, lb) + 0.05) / (std::fmin(la, lb) + 0.05);
}

#endif /* XTERM_PALETTE_H */
