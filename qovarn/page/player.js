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
  const DEFAULT_FG = "#d0d0d0", DEFAULT_BG = "#000000";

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

  /* The terminal's 256 colours: 16 named, a 6 x 6 x 6 cube, 24 greys. */
  const PALETTE = ["#000000", "#cd0000", "#00cd00", "#cdcd00", "#4040ee", "#cd00cd", "#00cdcd",
    "#e5e5e5", "#7f7f7f", "#ff0000", "#00ff00", "#ffff00", "#5c5cff", "#ff00ff", "#00ffff",
    "#ffffff"];
  const hex = (v) => v.toString(16).padStart(2, "0");
  const level = (v) => (v === 0 ? 0 : 55 + 40 * v);
  for (let i = 0; i < 216; i++)
    PALETTE.push("#" + hex(level(Math.floor(i / 36))) + hex(level(Math.floor(i / 6) % 6)) +
      hex(level(i % 6)));
  for (let i = 0; i < 24; i++) PALETTE.push("#" + hex(8 + 10 * i).repeat(3));

  /* Halfway from colour a to colour b: dim text. */
  function toward(a, b) {
    let mixed = "#";
    for (let i = 1; i < 7; i += 2)
      mixed += hex(Math.round((parseInt(a.substr(i, 2), 16) + parseInt(b.substr(i, 2), 16)) / 2));
    return mixed;
  }

  function rule(look) {
    const attrs = look[0];
    let fg = look[1] < 0 ? DEFAULT_FG : PALETTE[look[1]];
    let bg = look[2] < 0 ? DEFAULT_BG : PALETTE[look[2]];
    if (attrs & REVERSE) [fg, bg] = [bg, fg];
    let css = "color:" + (attrs & DIM ? toward(fg, bg) : fg) + ";background:" + bg + ";";
    if (attrs & BOLD) css += "font-weight:bold;";
    if (attrs & UNDERLINE) css += "text-decoration:underline;";
    if (attrs & ITALIC) css += "font-style:italic;";
    if (attrs & BLINK) css += "animation:blink 1s steps(1) infinite;";
    return css;
  }
  const sheet = document.createElement("style");
  sheet.textContent = LOOKS.map((look, i) => ".k" + i + "{" + rule(look) + "}").join("\n");
  document.head.appendChild(sheet);

  const screen = document.getElementById("screen");
  const playButton = document.getElementById("play");
  const seek = document.getElementById("seek");
  const position = document.getElementById("position");
  const speed = document.getElementById("speed");
  const last = FRAMES.length - 1;
  seek.max = last;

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

  function frameNamed(hash) {
    const m = /^#(\d+)$/.exec(hash);
    return m ? Math.min(Number(m[1]), last) : 0;
  }

  function go(f) {
    f = Math.max(0, Math.min(last, f));
    if (f !== shown) {
      shown = f;
      render(screenAt(f));
    }
    seek.value = f;
    position.textContent = f + " / " + last;
    if (location.hash !== "#" + f) {
      try {
        history.replaceState(null, "", "#" + f);
      } catch (e) {
        location.replace("#" + f);
      }
    }
  }

  function pause() {
    clearTimeout(timer);
    timer = null;
    playButton.textContent = "Play";
  }
  function tick() {
    go(shown + 1);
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
