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

$LOOKS_SCRIPT$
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

  /* Rows as text, a span for each stretch of one look but the plain one;
   * the player, the @ on the map, is marked so that it stands out. */
  const PLAYER = 64, MAP_ROWS = $MAP_HEIGHT$;
  function render(s) {
    const rows = [];
    const isPlayer = (y, x) => y >= 1 && y <= MAP_ROWS && s.chars[y * WIDTH + x] === PLAYER;
    for (let y = 0; y < HEIGHT; y++) {
      let row = "";
      for (let x = 0; x < WIDTH;) {
        const look = s.looks[y * WIDTH + x];
        if (isPlayer(y, x)) {
          row += '<span class="you k' + look + '">@</span>';
          x++;
          continue;
        }
        let text = "";
        for (; x < WIDTH && s.looks[y * WIDTH + x] === look && !isPlayer(y, x); x++)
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
    if (screen.hidden) return; /* the game plays on in its place */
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
  /* For the game that plays on from the screen shown. */
  window.qovarnReplay = { shown: () => shown, pause: pause };
})();
