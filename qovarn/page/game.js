"use strict";
/* The game that plays in the page: the rules, compiled to WebAssembly and
 * carried in the page (QovarnGame), take the keys and the time; this
 * script draws the screens they compose, keeps the game in the browser's
 * storage as its recording (a reload goes on with it), offers it for
 * download, opens a recording made in the terminal to replay it and play
 * on, and keeps a table of the page's scores. */
(function () {
  const WIDTH = $SCREEN_WIDTH$, HEIGHT = $SCREEN_HEIGHT$;
  const BOLD = $CELL_BOLD$, DIM = $CELL_DIM$, REVERSE = $CELL_REVERSE$, UNDERLINE = $CELL_UNDERLINE$, BLINK = $CELL_BLINK$, ITALIC = $CELL_ITALIC$;
  /* A cell in the module's memory: its character, attributes, and the
   * foreground and background as 16-bit numbers. */
  const CELL_BYTES = 6;
  /* The game is kept for this page's own file, so that two pages never
   * write over each other's game; the scores are the browser's. */
  const STORED_GAME = "qovarn-game:" + location.pathname, STORED_SCORES = "qovarn-scores";
  const SCORES_SHOWN = 10;
  /* The codes a recording holds for the keys that are no character: the
   * terminal's, so that a game goes back and forth. */
  const KEY_CODES = { ArrowDown: 258, ArrowUp: 259, ArrowLeft: 260, ArrowRight: 261, Home: 262,
    End: 360, PageDown: 338, PageUp: 339, Clear: 350, Escape: 27 };
  const SHIFTED_KEY_CODES = { ArrowDown: 336, ArrowUp: 337, ArrowLeft: 393, ArrowRight: 402,
    Home: 391, End: 386, PageDown: 396, PageUp: 398 };
  const CTRL_P = 16;

$LOOKS_SCRIPT$

  const $ = (id) => document.getElementById(id);
  const section = $("game"), screen = $("game-screen"), board = $("game-board");
  const ending = $("game-ending"), note = $("game-note");
  let m = null; /* the module, once started */
  let N = null; /* the game's numbers, from the module (web_game_numbers) */
  let timer = null;
  let replaying = null; /* the text of the recording being replayed */
  let over = false;     /* the game shown has ended and its ending is up */
  let seeded = false;   /* the address's seed, if any, has had its game */
  let drawn = false;    /* a screen has been drawn: the first is marked for timing */
  const now = () => performance.now();

  /* Looks as they come: each one met gets a class and a rule. */
  const looks = [], lookIndex = new Map();
  const sheet = document.createElement("style");
  document.head.appendChild(sheet);
  const prefersLight = window.matchMedia("(prefers-color-scheme: light)");
  function drawLooks() {
    const scheme = prefersLight.matches ? NAMED.light : NAMED.dark;
    sheet.textContent = looks.map((look, i) => ".g" + i + "{" + rule(look, scheme) + "}").join("\n");
  }
  prefersLight.addEventListener("change", drawLooks);
  function lookOf(attrs, fg, bg) {
    const key = attrs * 262144 + (fg + 1) * 512 + (bg + 1);
    let i = lookIndex.get(key);
    if (i === undefined) {
      i = looks.length;
      looks.push([attrs, fg, bg]);
      lookIndex.set(key, i);
      drawLooks();
    }
    return i;
  }

  function escaped(ch) {
    return ch === "&" ? "&amp;" : ch === "<" ? "&lt;" : ch === ">" ? "&gt;" : ch;
  }

  /* The screen as the module composed it: a span for each stretch of one
   * look, and the player's cell marked so that it stands out. */
  function draw() {
    const base = m._web_game_screen();
    const bytes = m.HEAPU8, words = m.HEAP16;
    const rows = [];
    let you = null;
    for (let y = 0; y < HEIGHT; y++) {
      let row = "", run = "", runLook = -1;
      const flush = () => {
        if (run) row += runLook === 0 ? run : '<span class="g' + runLook + '">' + run + "</span>";
        run = "";
      };
      for (let x = 0; x < WIDTH; x++) {
        const at = base + (y * WIDTH + x) * CELL_BYTES;
        const ch = String.fromCharCode(bytes[at]);
        const look = lookOf(bytes[at + 1], words[(at + 2) >> 1], words[(at + 4) >> 1]);
        if (ch === "@" && y >= 1 && y <= N.map_height && you === null) {
          flush();
          row += '<span class="you g' + look + '">@</span>';
          you = { x: x, y: y };
          continue;
        }
        if (look !== runLook) flush();
        runLook = look;
        run += escaped(ch);
      }
      flush();
      rows.push(row);
    }
    screen.innerHTML = rows.join("\n");
    follow(you);
    if (!drawn) performance.mark("qovarn-first-screen");
    drawn = true;
  }

  /* Where the screen is wider than the window, the view keeps the player
   * in its middle. */
  function follow(you) {
    if (!you) return;
    const cellWidth = screen.scrollWidth / WIDTH, cellHeight = screen.scrollHeight / HEIGHT;
    board.scrollLeft = Math.max(0, (you.x + 0.5) * cellWidth - board.clientWidth / 2);
    board.scrollTop = Math.max(0, (you.y + 0.5) * cellHeight - board.clientHeight / 2);
  }

  function text(pointer) {
    return m.UTF8ToString(pointer);
  }
  function summary() {
    return JSON.parse(text(m._web_game_summary()));
  }

  function stored(name, fallback) {
    try {
      const value = localStorage.getItem(name);
      return value === null ? fallback : value;
    } catch (e) {
      return fallback;
    }
  }
  function store(name, value) {
    try {
      if (value === null) localStorage.removeItem(name);
      else localStorage.setItem(name, value);
    } catch (e) {
      note.textContent = "This browser keeps nothing for the page: download the game to keep it.";
    }
  }

  /* The game as the page keeps it: its recording, until it is over. */
  function keep() {
    if (replaying !== null) return;
    const s = summary();
    store(STORED_GAME, s.state === "playing" ? text(m._web_game_recording()) : null);
  }

  function scores() {
    try {
      const list = JSON.parse(stored(STORED_SCORES, "[]"));
      return Array.isArray(list) ? list : [];
    } catch (e) {
      return [];
    }
  }
  function addScore(s) {
    const list = scores();
    list.push({ score: s.score, outcome: s.state, kills: s.kills, turns: s.turns, depth: s.depth,
      seed: s.seed, date: new Date().toISOString().slice(0, 16).replace("T", " ") });
    list.sort((a, b) => b.score - a.score || b.depth - a.depth);
    store(STORED_SCORES, JSON.stringify(list.slice(0, 100)));
    showScores();
  }
  function showScores() {
    const body = $("game-scores").tBodies[0];
    body.textContent = "";
    scores().slice(0, SCORES_SHOWN).forEach((s, i) => {
      const row = body.insertRow();
      for (const v of [i + 1, s.score, s.outcome, s.kills, s.turns, s.depth, s.seed, s.date])
        row.insertCell().textContent = String(v);
    });
    $("game-scores").hidden = body.rows.length === 0;
  }

  function clearTimer() {
    clearTimeout(timer);
    timer = null;
  }
  /* The time goes to the module when it waits for it: a replay's pace, the
   * quiet before a death board takes keys. */
  function schedule() {
    clearTimer();
    const wait = m._web_game_wait(now());
    if (wait >= 0) timer = setTimeout(() => after(m._web_game_time(now())), wait);
  }

  /* What follows a key or the time. */
  function after(step) {
    if (step === N.step_no_memory) {
      note.textContent = "The game ran out of memory.";
      return;
    }
    if (step === N.step_over && replaying === null) addScore(summary());
    if (step === N.step_save)
      note.textContent = "The page keeps the game as you play it: come back to this page to go on.";
    keep();
    const mode = m._web_game_mode();
    /* The page's ending tells how the game ended and its score, in place
     * of the summary screen and the end screen. */
    if (mode === N.mode_summary || mode === N.mode_end || mode === N.mode_finished ||
        mode === N.mode_cut || step === N.step_done) {
      clearTimer();
      if (mode === N.mode_cut) draw();
      showEnding();
      return;
    }
    draw();
    $("game-play-on").hidden = replaying === null;
    schedule();
  }

  function showEnding() {
    over = true;
    const s = summary();
    const title = $("game-ending-title");
    if (replaying !== null) title.textContent = s.state === "playing" ? "The recording ends here"
      : "The recorded game ends: " + (s.state === "won" ? "won" : s.state === "lost" ? "lost" : "quit");
    else title.textContent = s.state === "won" ? "You won" : s.state === "lost" ? "You died"
      : "You quit";
    $("game-killer").textContent = s.state === "lost" ? "Killed by " + s.killer.charAt(0).toLowerCase() +
      s.killer.slice(1) + "." : "";
    $("game-result").textContent = "Turns " + s.turns + ", kills " + s.kills + ", depth " +
      s.depth + ", score " + s.score + ".";
    $("game-play-on").hidden = !(replaying !== null && s.state === "playing");
    $("game-download").hidden = replaying !== null;
    ending.hidden = false;
    $("game-again").focus();
  }
  function hideEnding() {
    over = false;
    ending.hidden = true;
  }

  function start() {
    hideEnding();
    replaying = null;
    note.textContent = "";
    /* The address may name the seed of the first game ("#seed=2027"). */
    const named = /^#seed=(\d+)$/.exec(location.hash);
    const seed = named && !seeded ? Number(named[1]) >>> 0 : (Math.random() * 4294967296) >>> 0;
    seeded = true;
    if (!m._web_game_new(N.rules_latest, seed, N.monsters)) {
      note.textContent = "The game could not start.";
      return;
    }
    after(0);
  }

  /* Opens the recording text: replayed from its start, or its first keys
   * (all when negative) played and the game played on. */
  function open(recording, keys, replay) {
    hideEnding();
    const size = m.lengthBytesUTF8(recording);
    const at = m._malloc(size + 1);
    m.stringToUTF8(recording, at, size + 1);
    const opened = m._web_game_open(at, size, keys, replay);
    m._free(at);
    if (!opened) {
      note.textContent = "This recording cannot be played here: " + text(m._web_game_error()) + ".";
      return false;
    }
    note.textContent = replay ? "Replaying: space pauses, + and - change the pace, Q stops." : "";
    replaying = replay ? recording : null;
    after(0);
    return true;
  }

  function download() {
    const s = summary();
    const blob = new Blob([text(m._web_game_recording())], { type: "text/plain" });
    const a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = "qovarn-" + s.seed + "-" + s.turns + ".rec";
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  function openFile(file) {
    if (!file) return;
    file.text().then((t) => open(t, -1, true));
  }

  function press(code) {
    if (!m || over) return;
    after(m._web_game_key(code, now()));
  }

  function codeOf(e) {
    if (e.ctrlKey && (e.key === "p" || e.key === "P")) return CTRL_P;
    if (e.ctrlKey || e.altKey || e.metaKey) return null;
    if (e.shiftKey && e.key in SHIFTED_KEY_CODES) return SHIFTED_KEY_CODES[e.key];
    if (e.key in KEY_CODES) return KEY_CODES[e.key];
    if (e.key.length === 1 && e.key >= " " && e.key <= "~") return e.key.charCodeAt(0);
    return null;
  }

  function wire() {
    document.addEventListener("keydown", (e) => {
      if (section.hidden || e.target.closest("input, select, textarea") || over) return;
      const code = codeOf(e);
      if (code === null) return;
      e.preventDefault();
      press(code);
    });
    for (const b of document.querySelectorAll("#game-pad button")) {
      b.addEventListener("pointerdown", (e) => {
        e.preventDefault();
        press(b.dataset.key.charCodeAt(0));
      });
    }
    $("game-again").addEventListener("click", start);
    $("game-new").addEventListener("click", start);
    $("game-download").addEventListener("click", download);
    $("game-save").addEventListener("click", download);
    $("game-play-on").addEventListener("click", () => {
      if (replaying !== null) open(replaying, m._web_game_replayed(), false);
    });
    $("game-file").addEventListener("change", (e) => openFile(e.target.files[0]));
    document.addEventListener("dragover", (e) => e.preventDefault());
    document.addEventListener("drop", (e) => {
      e.preventDefault();
      if (section.hidden) return;
      openFile(e.dataTransfer.files[0]);
    });
  }

  /* Starts the module and then the game: the one kept from the last visit,
   * else the one asked for, else a new one. */
  function begin(recording, keys) {
    QovarnGame().then((module) => {
      m = module;
      N = JSON.parse(text(m._web_game_numbers()));
      wire();
      showScores();
      const kept = stored(STORED_GAME, null);
      if (recording !== null && open(recording, keys, false)) return;
      if (recording === null && kept !== null && open(kept, -1, false)) return;
      start();
    });
  }

  window.qovarnGame = {
    /* A new page: the game kept in this browser, or a new one. */
    play: () => {
      section.hidden = false;
      begin(null, -1);
    },
    /* The recorded game's first keys played and the game played on. */
    playOn: (recording, keys) => {
      section.hidden = false;
      if (m) open(recording, keys, false);
      else begin(recording, keys);
    },
    ready: () => m !== null,
    /* The game's recording so far and where it stands, as download and the
     * ending take them. */
    recording: () => text(m._web_game_recording()),
    summary: () => summary(),
  };
})();
/* On a page of a recorded game, "Play on from here" plays the game on from
 * the screen shown: frame k is the screen after the k-th key. */
(function () {
  const button = document.getElementById("play-on");
  if (!button || GAME_RECORDING === null) return;
  button.addEventListener("click", () => {
    window.qovarnReplay.pause();
    const keys = window.qovarnReplay.shown();
    for (const id of ["screen", "controls", "help"]) document.getElementById(id).hidden = true;
    window.qovarnGame.playOn(GAME_RECORDING, keys);
  });
})();
