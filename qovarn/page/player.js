"use strict";
(function () {
  const WIDTH = $SCREEN_WIDTH$, HEIGHT = $SCREEN_HEIGHT$, CELLS = WIDTH * HEIGHT;
  /* A whole screen is kept every SNAPSHOT_EVERY frames, so that showing any
   * frame applies at most that many changes; a very long game keeps about
   * MAX_SNAPSHOTS of them (a few kilobytes each) rather than one in 64. */
  const MAX_SNAPSHOTS = 1024;
  const SNAPSHOT_EVERY = Math.max(64, Math.ceil(FRAMES.length / MAX_SNAPSHOTS));
  const DIGITS = "$DIGITS$";
  const BOLD = $CELL_BOLD$, DIM = $CELL_DIM$, REVERSE = $CELL_REVERSE$, UNDERLINE = $CELL_UNDERLINE$, BLINK = $CELL_BLINK$, ITALIC = $CELL_ITALIC$;

  const digitValue = new Int16Array(128).fill(-1);
  for (let i = 0; i < DIGITS.length; i++) digitValue[DIGITS.charCodeAt(i)] = i;
  function number(s, i) {
    return digitValue[s.charCodeAt(i)] * $DIGIT_BASE$ + digitValue[s.charCodeAt(i + 1)];
  }

  function apply(change, chars, looks) {
    for (let i = 0; i < change.length;) {
      const at = number(change, i), count = number(change, i + 2), look = number(change, i + 4);
      i += $RUN_HEADER_SIZE$;
      for (let k = 0; k < count; k++) {
        chars[at + k] = change.charCodeAt(i + k);
        looks[at + k] = look;
      }
      i += count;
    }
  }

  const snapshots = [];
  {
    const chars = new Uint8Array(CELLS).fill(32), looks = new Uint16Array(CELLS);
    for (let f = 0; f < FRAMES.length; f++) {
      apply(FRAMES[f], chars, looks);
      if (f % SNAPSHOT_EVERY === 0) snapshots.push({ chars: chars.slice(), looks: looks.slice() });
    }
  }

  function screenAt(f) {
    const base = f - f % SNAPSHOT_EVERY;
    const s = snapshots[base / SNAPSHOT_EVERY];
    const chars = s.chars.slice(), looks = s.looks.slice();
    for (let g = base + 1; g <= f; g++) apply(FRAMES[g], chars, looks);
    return { chars: chars, looks: looks };
  }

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
  const sheet = document.createElement("style");
  document.head.appendChild(sheet);
  const prefersLight = window.matchMedia("(prefers-color-scheme: light)");
  function drawLooks() {
    const scheme = prefersLight.matches ? NAMED.light : NAMED.dark;
    sheet.textContent = LOOKS.map((look, i) => ".k" + i + "{" + rule(look, scheme) + "}").join("\n");
  }
  drawLooks();
  prefersLight.addEventListener("change", drawLooks);

  const screen = document.getElementById("screen");
  const playButton = document.getElementById("play");
  const seek = document.getElementById("seek");
  const position = document.getElementById("position");
  const speed = document.getElementById("speed");
  const last = FRAMES.length - 1;
  seek.max = last;
  /* As wide as the widest count, so that the controls stay put. */
  position.style.minWidth = String(last).length * 2 + 3 + "ch";

  function escaped(code) {
    return code === 38 ? "&amp;" : code === 60 ? "&lt;" : code === 62 ? "&gt;"
      : String.fromCharCode(code);
  }

  /* Rows as text, a span for each stretch of one look but the plain one. */
  function render(s) {
    const rows = [];
    for (let y = 0; y < HEIGHT; y++) {
      let row = "";
      for (let x = 0; x < WIDTH;) {
        const look = s.looks[y * WIDTH + x];
        let text = "";
        for (; x < WIDTH && s.looks[y * WIDTH + x] === look; x++)
          text += escaped(s.chars[y * WIDTH + x]);
        row += look === 0 ? text : '<span class="k' + look + '">' + text + "</span>";
      }
      rows.push(row);
    }
    screen.innerHTML = rows.join("\n");
  }

  let shown = -1;
  let timer = null;
  /* While playing, the address follows the screen at most this often:
   * browsers stop taking changes of the address made much faster (about
   * 200 in 10 s), and it would then name another screen. */
  const ADDRESS_EVERY_MS = 500;
  let addressTimer = null;
  let addressTime = -Infinity;

  function frameNamed(hash) {
    const m = /^#(\d+)$/.exec(hash);
    return m ? Math.min(Number(m[1]), last) : 0;
  }

  /* The address names the screen shown, from now on. */
  function address() {
    clearTimeout(addressTimer);
    addressTimer = null;
    addressTime = performance.now();
    if (location.hash === "#" + shown) return;
    try {
      history.replaceState(null, "", "#" + shown);
    } catch (e) {
      location.replace("#" + shown);
    }
  }
  /* The address follows in a while, no sooner than ADDRESS_EVERY_MS after
   * it last changed. */
  function addressSoon() {
    if (addressTimer !== null) return;
    const wait = addressTime + ADDRESS_EVERY_MS - performance.now();
    if (wait <= 0) address();
    else addressTimer = setTimeout(address, wait);
  }

  /* Shows frame f; the address follows at once, or, while playing, soon. */
  function go(f, playing) {
    f = Math.max(0, Math.min(last, f));
    if (f !== shown) {
      shown = f;
      render(screenAt(f));
    }
    seek.value = f;
    seek.setAttribute("aria-valuetext", "Screen " + f + " of " + last);
    position.textContent = f + " / " + last;
    if (playing) addressSoon();
    else address();
  }

  function pause() {
    clearTimeout(timer);
    timer = null;
    playButton.textContent = "Play";
    address();
  }
  function tick() {
    go(shown + 1, true);
    if (shown === last) pause();
    else timer = setTimeout(tick, Number(speed.value));
  }
  function play() {
    if (shown === last) go(0);
    playButton.textContent = "Pause";
    timer = setTimeout(tick, Number(speed.value));
  }
  function playOrPause() {
    if (timer === null) play();
    else pause();
  }
  function step(by) {
    pause();
    go(shown + by);
  }

  playButton.addEventListener("click", playOrPause);
  document.getElementById("back").addEventListener("click", () => step(-1));
  document.getElementById("forward").addEventListener("click", () => step(1));
  /* A clicked button keeps no focus, so that space stays play and pause. */
  for (const b of document.querySelectorAll("button"))
    b.addEventListener("mousedown", (e) => e.preventDefault());
  seek.addEventListener("input", () => go(Number(seek.value)));
  speed.addEventListener("change", () => {
    if (timer !== null) {
      clearTimeout(timer);
      timer = setTimeout(tick, Number(speed.value));
    }
  });
  const KEYS = {
    " ": playOrPause,
    ArrowLeft: () => step(-1),
    ArrowRight: () => step(1),
    Home: () => go(0),
    End: () => go(last),
  };
  document.addEventListener("keydown", (e) => {
    const act = KEYS[e.key];
    if (!act || e.altKey || e.ctrlKey || e.metaKey || (e.target === speed && e.key !== " "))
      return;
    e.preventDefault();
    act();
  });
  /* A focused button would take space as a click too. */
  document.addEventListener("keyup", (e) => {
    if (e.key === " ") e.preventDefault();
  });
  window.addEventListener("hashchange", () => go(frameNamed(location.hash)));
  go(frameNamed(location.hash));
})();
