/*
 * The page writer. A page is the head and the player's controls, the first
 * frame as plain text (what shows before the script runs, or without one),
 * then the frames as data for the script, the table of looks, and the
 * player script last.
 *
 * Each frame is a string of runs, each run the cells it sets, in cell order
 * (row by row from the top left):
 *
 *   at (2 digits)  the first cell, y * 80 + x
 *   count (2)      how many cells follow
 *   look (2)       the index in the table of looks; 0 is the terminal's own
 *   count chars    the characters, as they are
 *
 * with numbers in base 64 (DIGITS, high digit first). A run has one look;
 * cells that did not change are carried inside a run when that is shorter
 * than starting another. The first frame is the change from a blank screen.
 *
 * Owns the page record from begin to finish; the stream is the caller's.
 */
#include "html_page.h"

#include <cstdlib>
#include <cstring>

/* The 64 symbols of a number on the page, none of which needs escaping in
 * a script string. */
static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
static_assert(sizeof DIGITS - 1 == 64, "base 64");
static_assert(PAGE_STYLE_MAX == 64 * 64 && SCREEN_WIDTH * SCREEN_HEIGHT < 64 * 64,
              "two digits hold every cell, count and look");

static constexpr int CELLS = SCREEN_WIDTH * SCREEN_HEIGHT;
/* at, count and look. */
static constexpr int RUN_HEADER_SIZE = 6;
/* The longest a cell gets once escaped for a script string: \u003c. */
static constexpr int CELL_TEXT_MAX = 6;
/* Room for a frame's data: every cell its own run, each escaped at worst. */
static constexpr size_t FRAME_DATA_SIZE = CELLS * (RUN_HEADER_SIZE + CELL_TEXT_MAX);
/* Enough for any title the game makes. */
static constexpr size_t TITLE_SIZE = 256;

typedef struct look {
  uint8_t attrs;
  int16_t fg;
  int16_t bg;
} look_t;

struct html_page {
  FILE *out;
  char title[TITLE_SIZE];
  frame_t previous; /* the last frame added; all blanks before the first */
  uint32_t frames;
  uint32_t look_count; /* looks[0] is the terminal's own, always there */
  look_t looks[PAGE_STYLE_MAX];
  bool spoilt; /* a frame was refused */
  char data[FRAME_DATA_SIZE];
};

static const char PAGE_HEAD[] = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<link rel="icon" href="data:,">
<title>)PAGE";

static const char PAGE_STYLE[] = R"PAGE(</title>
<style>
body { margin: 1em; background: #1c1c1c; color: #d0d0d0; font-family: sans-serif; }
#screen { display: inline-block; margin: 0; padding: 6px 8px; background: #000000;
  color: #d0d0d0; font-family: monospace; font-size: 15px; line-height: 1.25; }
#controls { display: flex; flex-wrap: wrap; align-items: center; gap: 0.5em; margin: 0.6em 0; }
#controls button { min-width: 3.5em; }
#seek { width: 28em; max-width: 60vw; }
#help, #about { margin: 0.4em 0; font-size: 90%; color: #a8a8a8; }
@keyframes blink { 50% { opacity: 0; } }
</style>
</head>
<body>
<pre id="screen">)PAGE";

static const char PAGE_CONTROLS[] = R"PAGE(</pre>
<div id="controls">
<button id="play" type="button" title="Play or pause (space)">Play</button>
<button id="back" type="button" title="One key back (left arrow)">&#9664;</button>
<button id="forward" type="button" title="One key on (right arrow)">&#9654;</button>
<input id="seek" type="range" min="0" max="0" value="0" aria-label="Screen">
<span id="position"></span>
<label>Speed <select id="speed">
<option value="320">&#188;&times;</option>
<option value="160">&#189;&times;</option>
<option value="80" selected>1&times;</option>
<option value="40">2&times;</option>
<option value="20">4&times;</option>
<option value="10">8&times;</option>
<option value="5">16&times;</option>
</select></label>
</div>
<p id="help">Space plays and pauses, the arrow keys step one key back or on, Home and End
go to the first and the last screen. The address ends with the number of the screen shown:
copy it to point at this moment. 1&times; is the pace of a replay, a key every 80 ms.</p>
<noscript><p>Without JavaScript the page shows the first screen only.</p></noscript>
<script>
"use strict";
const FRAMES = [)PAGE";

/* The player. FRAMES and LOOKS are the page's data, written above it. */
static const char PAGE_PLAYER[] = R"PAGE(<script>
"use strict";
(function () {
  const WIDTH = 80, HEIGHT = 24, CELLS = WIDTH * HEIGHT;
  /* A whole screen is kept every SNAPSHOT_EVERY frames, so that showing any
   * frame applies at most that many changes; a very long game keeps about
   * MAX_SNAPSHOTS of them (a few kilobytes each) rather than one in 64. */
  const MAX_SNAPSHOTS = 1024;
  const SNAPSHOT_EVERY = Math.max(64, Math.ceil(FRAMES.length / MAX_SNAPSHOTS));
  const DIGITS = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
  const BOLD = 1, DIM = 2, REVERSE = 4, UNDERLINE = 8, BLINK = 16, ITALIC = 32;
  const DEFAULT_FG = "#d0d0d0", DEFAULT_BG = "#000000";

  const digitValue = new Int16Array(128).fill(-1);
  for (let i = 0; i < DIGITS.length; i++) digitValue[DIGITS.charCodeAt(i)] = i;
  function number(s, i) {
    return digitValue[s.charCodeAt(i)] * 64 + digitValue[s.charCodeAt(i + 1)];
  }

  function apply(change, chars, looks) {
    for (let i = 0; i < change.length;) {
      const at = number(change, i), count = number(change, i + 2), look = number(change, i + 4);
      i += 6;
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
</script>
</body>
</html>
)PAGE";

html_page_t *html_page_begin(FILE *out, const char *title)
{
  html_page_t *p = static_cast<html_page_t *>(calloc(1, sizeof *p));
  if (!p)
    return nullptr;
  p->out = out;
  snprintf(p->title, sizeof p->title, "%s", title);
  for (int y = 0; y < SCREEN_HEIGHT; y++) {
    for (int x = 0; x < SCREEN_WIDTH; x++)
      p->previous.cells[y][x] = {
          .ch = ' ', .attrs = 0, .fg = CELL_DEFAULT_COLOUR, .bg = CELL_DEFAULT_COLOUR};
  }
  p->looks[0] = {.attrs = 0, .fg = CELL_DEFAULT_COLOUR, .bg = CELL_DEFAULT_COLOUR};
  p->look_count = 1;
  return p;
}

void html_page_abandon(html_page_t *p)
{
  free(p);
}

/* Text as HTML element content. */
static void put_html_text(FILE *out, const char *text, size_t length)
{
  for (size_t i = 0; i < length; i++) {
    switch (text[i]) {
    case '&':
      fputs("&amp;", out);
      break;
    case '<':
      fputs("&lt;", out);
      break;
    case '>':
      fputs("&gt;", out);
      break;
    default:
      putc(text[i], out);
    }
  }
}

/* The head, and frame f's characters as the text the page first shows. */
static void put_head(html_page_t *p, const frame_t *f)
{
  fputs(PAGE_HEAD, p->out);
  put_html_text(p->out, p->title, strlen(p->title));
  fputs(PAGE_STYLE, p->out);
  for (int y = 0; y < SCREEN_HEIGHT; y++) {
    char row[SCREEN_WIDTH];
    for (int x = 0; x < SCREEN_WIDTH; x++)
      row[x] = f->cells[y][x].ch;
    put_html_text(p->out, row, SCREEN_WIDTH);
    if (y + 1 < SCREEN_HEIGHT)
      putc('\n', p->out);
  }
  fputs(PAGE_CONTROLS, p->out);
}

static bool same_look(const screen_cell_t *a, const screen_cell_t *b)
{
  return a->attrs == b->attrs && a->fg == b->fg && a->bg == b->bg;
}

/* The index of c's look, added to the table when new; -1 when it is full. */
static int look_of(html_page_t *p, const screen_cell_t *c)
{
  for (uint32_t i = 0; i < p->look_count; i++) {
    const look_t &l = p->looks[i];
    if (l.attrs == c->attrs && l.fg == c->fg && l.bg == c->bg)
      return static_cast<int>(i);
  }
  if (p->look_count == PAGE_STYLE_MAX)
    return -1;
  p->looks[p->look_count] = {.attrs = c->attrs, .fg = c->fg, .bg = c->bg};
  return static_cast<int>(p->look_count++);
}

static char *put_number(char *at, int n)
{
  *at++ = DIGITS[n / 64];
  *at++ = DIGITS[n % 64];
  return at;
}

/* c as it stands in a script string; "<" escaped keeps "</script>" out. */
static char *put_script_char(char *at, char c)
{
  switch (c) {
  case '"':
  case '\\':
    *at++ = '\\';
    *at++ = c;
    return at;
  case '<':
    memcpy(at, "\\u003c", 6);
    return at + 6;
  default:
    *at++ = c;
    return at;
  }
}

/* The runs that turn was into now, into data; its length, or -1 when a
 * look does not fit in the table. */
static long encode_change(html_page_t *p, const screen_cell_t *was, const screen_cell_t *now)
{
  char *at = p->data;
  for (int i = 0; i < CELLS;) {
    if (cell_equal(&was[i], &now[i])) {
      i++;
      continue;
    }
    const int look = look_of(p, &now[i]);
    if (look < 0)
      return -1;
    /* Carry unchanged cells of the same look up to the next change when
     * they cost less than a new run's header. */
    int end = i;
    for (int j = i + 1; j < CELLS && j - end <= RUN_HEADER_SIZE && same_look(&now[j], &now[i]);
         j++) {
      if (!cell_equal(&was[j], &now[j]))
        end = j;
    }
    at = put_number(at, i);
    at = put_number(at, end - i + 1);
    at = put_number(at, look);
    for (int j = i; j <= end; j++)
      at = put_script_char(at, now[j].ch);
    i = end + 1;
  }
  return at - p->data;
}

bool html_page_add_frame(html_page_t *p, const frame_t *f)
{
  if (p->spoilt)
    return false;
  const long length = encode_change(p, &p->previous.cells[0][0], &f->cells[0][0]);
  if (length < 0) {
    p->spoilt = true;
    return false;
  }
  if (p->frames == 0)
    put_head(p, f);
  fputs(p->frames == 0 ? "\n\"" : ",\n\"", p->out);
  fwrite(p->data, 1, static_cast<size_t>(length), p->out);
  putc('"', p->out);
  p->previous = *f;
  p->frames++;
  return true;
}

bool html_page_finish(html_page_t *p, const char *caption)
{
  if (p->frames == 0 && !p->spoilt && !html_page_add_frame(p, &p->previous))
    p->spoilt = true;
  FILE *out = p->out;
  fputs("];\nconst LOOKS = [", out);
  for (uint32_t i = 0; i < p->look_count; i++)
    fprintf(out, "%s[%d,%d,%d]", i ? "," : "", p->looks[i].attrs, p->looks[i].fg, p->looks[i].bg);
  fputs("];\n</script>\n<p id=\"about\">", out);
  put_html_text(out, caption, strlen(caption));
  fputs("</p>\n", out);
  fputs(PAGE_PLAYER, out);
  const bool ok = !p->spoilt && !ferror(out);
  free(p);
  return ok;
}
