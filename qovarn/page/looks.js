  /* The terminal's 256 colours: 16 named, a 6 x 6 x 6 cube, 24 greys. The
   * 16 are the common terminal's, tuned for each background so that every
   * one of them, bright or dim, shows at least 3:1 against it: on a dark
   * page black is a grey and blue lighter; on a light one the pale colours
   * are deep and white is grey. The cube and the greys are as they are. */
  const NAMED = {
    dark: { fg: "#d0d0d0", bg: "#000000", colours: ["#6c6c6c", "#e23c3c", "#00cd00", "#cdcd00",
      "#4c4cff", "#d040d0", "#00cdcd", "#e5e5e5", "#8a8a8a", "#ff5f5f", "#00ff00", "#ffff00",
      "#8080ff", "#ff40ff", "#00ffff", "#ffffff"] },
    light: { fg: "#000000", bg: "#ffffff", colours: ["#000000", "#c00000", "#007a00", "#7a6000",
      "#0000ee", "#b000b0", "#007a7a", "#595959", "#767676", "#e00000", "#009900", "#a07800",
      "#4c4cff", "#e000e0", "#009a9a", "#333333"] },
  };
  const hex = (v) => v.toString(16).padStart(2, "0");
  const level = (v) => (v === 0 ? 0 : 55 + 40 * v);
  const CUBE_AND_GREYS = [];
  for (let i = 0; i < 216; i++)
    CUBE_AND_GREYS.push("#" + hex(level(Math.floor(i / 36))) + hex(level(Math.floor(i / 6) % 6)) +
      hex(level(i % 6)));
  for (let i = 0; i < 24; i++) CUBE_AND_GREYS.push("#" + hex(8 + 10 * i).repeat(3));

  const channels = (c) => [1, 3, 5].map((i) => parseInt(c.substr(i, 2), 16));
  function luminance(c) {
    const [r, g, b] = channels(c).map((v) => {
      const s = v / 255;
      return s <= 0.04045 ? s / 12.92 : Math.pow((s + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  }
  function contrast(a, b) {
    const la = luminance(a), lb = luminance(b);
    return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
  }
  /* Colour a moved part of the way t to colour b. */
  function toward(a, b, t) {
    const ca = channels(a), cb = channels(b);
    return "#" + ca.map((v, i) => hex(Math.round(v + (cb[i] - v) * t))).join("");
  }
  /* Dim text: halfway to its background, or as far as it stays 3:1. */
  const LEAST_CONTRAST = 3;
  function dimmed(fg, bg) {
    for (let t = 0.5; t > 0; t -= 0.05) {
      const d = toward(fg, bg, t);
      if (contrast(d, bg) >= LEAST_CONTRAST) return d;
    }
    return fg;
  }

  /* A look as styles on the page's scheme: bold shows colours 0 to 7 as
   * their bright twins, as terminals draw it. */
  function rule(look, scheme) {
    const attrs = look[0];
    const colour = (n) => (n < 16 ? scheme.colours[n] : CUBE_AND_GREYS[n - 16]);
    const bright = attrs & BOLD && look[1] >= 0 && look[1] < 8 ? 8 : 0;
    let fg = look[1] < 0 ? scheme.fg : colour(look[1] + bright);
    let bg = look[2] < 0 ? scheme.bg : colour(look[2]);
    if (attrs & REVERSE) [fg, bg] = [bg, fg];
    let css = "color:" + (attrs & DIM ? dimmed(fg, bg) : fg) + ";background:" + bg + ";";
    if (attrs & BOLD) css += "font-weight:bold;";
    if (attrs & UNDERLINE) css += "text-decoration:underline;";
    if (attrs & ITALIC) css += "font-style:italic;";
    if (attrs & BLINK) css += "animation:blink 1s steps(1) infinite;";
    return css;
  }