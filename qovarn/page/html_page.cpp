/*
 * The page writer. A page is the head and the player's controls, the first
 * frame as plain text (what shows before the script runs, or without one),
 * then the frames as data for the script, the table of looks, and the
 * player script last. The page's own files (page_files) lay it out; this
 * writer puts in the words they leave to it: the title, the first screen,
 * the frames, the looks and the caption in their turn, and wherever they
 * stand the styles, the script and the numbers they share with the game
 * (SHARED_NUMBERS, DIGITS and the SPEEDS). A word the writer does not know
 * is written as it stands.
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

#include "replay_pace.h"
#include "page_files.h"

/* The 64 symbols of a number on the page, none of which needs escaping in
 * a script string. */
static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
static constexpr int DIGIT_BASE = sizeof DIGITS - 1;
static_assert(DIGIT_BASE == 64, "base 64");
static_assert(PAGE_STYLE_MAX == 64 * 64 && PLAY_COLUMNS * PLAY_ROWS < 64 * 64,
              "two digits hold every cell, count and look");

static constexpr int CELLS = PLAY_COLUMNS * PLAY_ROWS;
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
  play_screen_t previous; /* the last frame added; all blanks before the first */
  uint32_t frames;
  uint32_t look_count; /* looks[0] is the terminal's own, always there */
  look_t looks[PAGE_STYLE_MAX];
  bool spoilt;           /* a frame was refused */
  const char *rest;      /* of PAGE_TEMPLATE, from the end of the frames on */
  const char *recording; /* the game's recording, for the game to play on; null for none */
  char data[FRAME_DATA_SIZE];
};

/* A word of the page's files, $NAME$: what it stands for. */
static constexpr char WORD_MARK = '$';

/* The numbers the page's script and text share with the program, written
 * in where their words stand. */
typedef struct shared_number {
  const char *word;
  int value;
} shared_number_t;
static constexpr shared_number_t SHARED_NUMBERS[] = {
    {"SCREEN_WIDTH", PLAY_COLUMNS}, {"SCREEN_HEIGHT", PLAY_ROWS},
    {"DIGIT_BASE", DIGIT_BASE},     {"RUN_HEADER_SIZE", RUN_HEADER_SIZE},
    {"CELL_BOLD", CELL_BOLD},       {"CELL_DIM", CELL_DIM},
    {"CELL_REVERSE", CELL_REVERSE}, {"CELL_UNDERLINE", CELL_UNDERLINE},
    {"CELL_BLINK", CELL_BLINK},     {"CELL_ITALIC", CELL_ITALIC},
    {"PACE_MS", REPLAY_STEP_MS},    {"MAP_HEIGHT", MAP_HEIGHT},
};

/* The choices of speed: a key every REPLAY_STEP_MS * 4 / quarters ms. */
typedef struct speed {
  int quarters; /* of the replay's pace: 4 is 1x */
  const char *label;
} speed_t;
static constexpr speed_t SPEEDS[] = {
    {1, "&#188;"}, {2, "&#189;"}, {4, "1"}, {8, "2"}, {16, "4"}, {32, "8"}, {64, "16"},
};
static constexpr int PACE_QUARTERS = 4;

html_page_t *html_page_begin(FILE *out, const char *title)
{
  html_page_t *p = static_cast<html_page_t *>(calloc(1, sizeof *p));
  if (!p)
    return nullptr;
  p->out = out;
  snprintf(p->title, sizeof p->title, "%s", title);
  for (int y = 0; y < PLAY_ROWS; y++) {
    for (int x = 0; x < PLAY_COLUMNS; x++)
      p->previous.cells[y][x] = {
          .ch = ' ', .attrs = 0, .fg = CELL_DEFAULT_COLOUR, .bg = CELL_DEFAULT_COLOUR};
  }
  p->looks[0] = {.attrs = 0, .fg = CELL_DEFAULT_COLOUR, .bg = CELL_DEFAULT_COLOUR};
  p->look_count = 1;
  p->rest = strstr(PAGE_TEMPLATE, "$FRAMES$") + strlen("$FRAMES$");
  return p;
}

void html_page_offer_play(html_page_t *p, const char *recording)
{
  p->recording = recording;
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

/* Writes what a word of the page's files other than the page's own parts
 * stands for: a shared number, the choices of speed, the styles, the
 * script or the title, which the page's head and its heading both show.
 * False when word (of length bytes) is none of them. */
static bool put_word(FILE *out, const char *word, size_t length, const char *title,
                     const char *recording);

/* Writes text, each word written in, up to the word stop (null: to the
 * end); returns what follows stop, or null at the end. */
static const char *put_until(FILE *out, const char *text, const char *stop, const char *title = "",
                             const char *recording = nullptr)
{
  for (const char *at = text;;) {
    const char *mark = strchr(at, WORD_MARK);
    const char *word = mark ? mark + 1 : nullptr;
    const size_t length = word ? strspn(word, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") : 0;
    if (!mark || (length > 0 && word[length] == WORD_MARK)) {
      fwrite(at, 1, mark ? static_cast<size_t>(mark - at) : strlen(at), out);
      if (!mark)
        return nullptr;
      at = word + length + 1;
      if (stop && strlen(stop) == length && strncmp(word, stop, length) == 0)
        return at;
      if (!put_word(out, word, length, title, recording))
        fwrite(mark, 1, length + 2, out);
      continue;
    }
    fwrite(at, 1, static_cast<size_t>(word - at), out);
    at = word;
  }
}

bool html_page_write_game(FILE *out)
{
  put_until(out, GAME_PAGE, nullptr, "", "");
  return !ferror(out);
}

static bool is_word(const char *word, size_t length, const char *name)
{
  return strlen(name) == length && strncmp(word, name, length) == 0;
}

/* text as a script's string, nothing in it able to end the script. */
static void put_script_string(FILE *out, const char *text)
{
  putc('"', out);
  for (const char *c = text; *c; c++) {
    if (*c == '"' || *c == '\\')
      fprintf(out, "\\%c", *c);
    else if (*c == '\n')
      fputs("\\n", out);
    else if (*c == '<' || static_cast<unsigned char>(*c) < ' ')
      fprintf(out, "\\u%04x", static_cast<unsigned char>(*c));
    else
      putc(*c, out);
  }
  putc('"', out);
}

bool html_page_can_play(void)
{
  return GAME_MODULE[0] != '\0';
}

static bool put_word(FILE *out, const char *word, size_t length, const char *title,
                     const char *recording)
{
  for (const shared_number_t &n : SHARED_NUMBERS) {
    if (is_word(word, length, n.word)) {
      fprintf(out, "%d", n.value);
      return true;
    }
  }
  if (is_word(word, length, "TITLE")) {
    put_html_text(out, title, strlen(title));
  } else if (is_word(word, length, "DIGITS")) {
    fputs(DIGITS, out);
  } else if (is_word(word, length, "SPEEDS")) {
    for (const speed_t &sp : SPEEDS)
      fprintf(out, "<option value=\"%d\"%s>%s&times;</option>\n",
              REPLAY_STEP_MS * PACE_QUARTERS / sp.quarters,
              sp.quarters == PACE_QUARTERS ? " selected" : "", sp.label);
  } else if (is_word(word, length, "STYLE")) {
    put_until(out, PAGE_STYLE_SHEET, nullptr);
  } else if (is_word(word, length, "SCRIPT")) {
    put_until(out, PAGE_SCRIPT, nullptr);
  } else if (is_word(word, length, "LOOKS_SCRIPT")) {
    put_until(out, PAGE_LOOKS_SCRIPT, nullptr);
  } else if (is_word(word, length, "PLAY_ON")) {
    if (html_page_can_play() && recording && recording[0] != '\0')
      fputs("<button id=\"play-on\" type=\"button\">Play on from here</button>\n", out);
  } else if (is_word(word, length, "GAME")) {
    if (html_page_can_play() && recording)
      put_until(out, GAME_FRAGMENT, nullptr, title, recording);
  } else if (is_word(word, length, "RECORDING")) {
    if (recording && recording[0] != '\0')
      put_script_string(out, recording);
    else
      fputs("null", out);
  } else if (is_word(word, length, "GAME_STYLE")) {
    put_until(out, GAME_STYLE_SHEET, nullptr);
  } else if (is_word(word, length, "GAME_SCRIPT")) {
    put_until(out, GAME_SCRIPT, nullptr);
  } else if (is_word(word, length, "GAME_MODULE")) {
    fputs(GAME_MODULE, out);
  } else {
    return false;
  }
  return true;
}

/* The page up to its frames, with frame f's characters as the text it
 * first shows. */
static void put_head(html_page_t *p, const play_screen_t *f)
{
  const char *at = put_until(p->out, PAGE_TEMPLATE, "SCREEN", p->title);
  for (int y = 0; y < PLAY_ROWS; y++) {
    char row[PLAY_COLUMNS];
    for (int x = 0; x < PLAY_COLUMNS; x++)
      row[x] = f->cells[y][x].ch;
    put_html_text(p->out, row, PLAY_COLUMNS);
    if (y + 1 < PLAY_ROWS)
      putc('\n', p->out);
  }
  put_until(p->out, at, "FRAMES", p->title, p->recording);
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
  *at++ = DIGITS[n / DIGIT_BASE];
  *at++ = DIGITS[n % DIGIT_BASE];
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

bool html_page_add_frame(html_page_t *p, const play_screen_t *f)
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
  const char *at = put_until(out, p->rest, "LOOKS");
  for (uint32_t i = 0; i < p->look_count; i++)
    fprintf(out, "%s[%d,%d,%d]", i ? "," : "", p->looks[i].attrs, p->looks[i].fg, p->looks[i].bg);
  at = put_until(out, at, "CAPTION");
  put_html_text(out, caption, strlen(caption));
  put_until(out, at, nullptr, p->title, p->recording);
  const bool ok = !p->spoilt && !ferror(out);
  free(p);
  return ok;
}
