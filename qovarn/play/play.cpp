/*
 * A game's play, composed as cells. Every screen is made of drawing
 * steps; each step goes on the cells at once and, for a front end that
 * draws them itself, into the list of steps. The level's steps are those
 * of the screen module (the whole level, or one cell), the looks go over
 * them afterwards, so the characters are the same with colour or without.
 *
 * Which cells to draw after a command: those the rules marked (a character
 * moved, rock was dug) and those whose sight changed (newly seen cells take
 * on the true level; cells left behind lose their monsters and dim). A cell
 * in sight both times changes only by a mark, and one out of sight both
 * times not at all.
 */
#include "play.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "key_codes.h"
#include "keys.h"
#include "monster_reach.h"
#include "result_banners.h"
#include "words.h"

static constexpr int STATUS_ROW = PLAY_ROWS - 1;

/* A time not set yet: a pause or a quiet spell whose screen is still to
 * be shown. */
static constexpr int64_t NOT_YET = INT64_MIN;
static constexpr int PROMPT_ROW = PLAY_ROWS - 2;

/* The rows the history screen gives to messages, below its title. */
static constexpr uint32_t HISTORY_ROWS = PLAY_ROWS - 1;

static constexpr uint32_t LOOK_KIND_BITS = NPC_SMART | NPC_TELE | NPC_TUNNEL;
static_assert(LOOK_KIND_BITS == 7, "a kind's look is one of the palette's eight");
static_assert(LOOK_BOLD == CELL_BOLD && LOOK_DIM == CELL_DIM && LOOK_REVERSE == CELL_REVERSE &&
                  LOOK_UNDERLINE == CELL_UNDERLINE,
              "a look's attributes are a cell's");
static_assert(MESSAGE_SIZE == PLAY_COLUMNS + 1, "a message fills the message row and no more");
static_assert(REPLAY_MARK_SIZE <= PLAY_MARK_SIZE, "the replay's mark fits the status line's");

static const char *const WIN_ROWS[RESULT_BANNER_ROWS] = {RESULT_WIN_ROWS};
static const char *const LOSE_ROWS[RESULT_BANNER_ROWS] = {RESULT_LOSE_ROWS};

bool cell_equal(const screen_cell_t *a, const screen_cell_t *b)
{
  return a->ch == b->ch && a->attrs == b->attrs && a->fg == b->fg && a->bg == b->bg;
}

char play_map_char(const dungeon_t *d, int y, int x)
{
  if (is_border(y, x))
    return y == 0 || y == MAP_HEIGHT - 1 ? '-' : '|';
  if (const character_t *c = d->characters[y][x])
    return c->symbol;
  if (const uint32_t stairs = stairs_on(d, y, x))
    return (stairs & STAIR_UP) ? '<' : '>';
  if (is_in_room(d, y, x))
    return '.';
  return d->hardness[y][x] == 0 ? '#' : ' ';
}

/* The level the screen shows: the true one when revealing, else the
 * player's memory of it. */
static const dungeon_t *shown_level(const play_t *p)
{
  return p->view.reveal ? &p->game.d : &p->view.memory.d;
}

static constexpr screen_cell_t BLANK = {
    .ch = ' ', .attrs = 0, .fg = CELL_DEFAULT_COLOUR, .bg = CELL_DEFAULT_COLOUR};

static void clear_row(play_screen_t *s, int row)
{
  for (screen_cell_t &c : s->cells[row])
    c = BLANK;
}

/* Text from (row, column), as curses adds it: cut at the row's end. */
static void write_text(play_screen_t *s, int row, int column, const char *text,
                       const screen_cell_t &look)
{
  for (int x = column; x < PLAY_COLUMNS && *text != '\0'; x++, text++)
    s->cells[row][x] = {.ch = *text, .attrs = look.attrs, .fg = look.fg, .bg = look.bg};
}

/* The banner rows over the top of the screen and the prompt centred
 * below them. */
static void write_banner(play_screen_t *s, const char *const *rows)
{
  for (int r = 0; r < RESULT_BANNER_ROWS; r++)
    write_text(s, r, 0, rows[r], BLANK);
  write_text(s, RESULT_BANNER_ROWS, (PLAY_COLUMNS - static_cast<int>(strlen(RESULT_PROMPT))) / 2,
             RESULT_PROMPT, BLANK);
}

/* What a step in attrs and pair looks like on a cell, besides its
 * character. */
static screen_cell_t look_of(const play_t *p, uint8_t attrs, uint8_t pair)
{
  screen_cell_t c = BLANK;
  c.attrs = attrs;
  if (pair != PLAY_PAIR_NONE) {
    c.fg = p->view.pairs[pair].fg;
    c.bg = p->view.pairs[pair].bg;
  }
  return c;
}

/* Lays step on the screen. */
static void apply(play_t *p, const draw_step_t &step, const char *text)
{
  play_screen_t *s = &p->screen;
  const dungeon_t *d = shown_level(p);
  switch (step.kind) {
  case DRAW_CLEAR:
    for (int y = 0; y < PLAY_ROWS; y++)
      clear_row(s, y);
    break;
  case DRAW_LEVEL:
    for (int y = 0; y < MAP_HEIGHT; y++) {
      for (int x = 0; x < MAP_WIDTH; x++)
        s->cells[y + 1][x] = {.ch = play_map_char(d, y, x), .attrs = 0, .fg = -1, .bg = -1};
    }
    break;
  case DRAW_CELL:
    s->cells[step.row][step.column] = BLANK;
    s->cells[step.row][step.column].ch = play_map_char(d, step.row - 1, step.column);
    break;
  case DRAW_LOOK: {
    screen_cell_t &c = s->cells[step.row][step.column];
    const screen_cell_t look = look_of(p, step.attrs, step.pair);
    c = {.ch = c.ch, .attrs = look.attrs, .fg = look.fg, .bg = look.bg};
    break;
  }
  case DRAW_MESSAGE:
    clear_row(s, 0);
    write_text(s, 0, 0, text, BLANK);
    break;
  case DRAW_CLEAR_ROW:
    clear_row(s, step.row);
    break;
  case DRAW_TEXT:
    write_text(s, step.row, step.column, text, look_of(p, step.attrs, step.pair));
    break;
  case DRAW_WIN:
    for (int y = 0; y < PLAY_ROWS; y++)
      clear_row(s, y);
    write_banner(s, WIN_ROWS);
    break;
  case DRAW_LOSE:
    write_banner(s, LOSE_ROWS);
    break;
  case DRAW_REFRESH:
    break;
  }
}

/* One step of drawing: on the screen, and into the list when it is kept. */
static void draw(play_t *p, draw_kind_t kind, int row = 0, int column = 0, const char *text = "",
                 uint8_t attrs = 0, uint8_t pair = PLAY_PAIR_NONE)
{
  const draw_step_t step = {.kind = kind,
                            .row = static_cast<uint8_t>(row),
                            .column = static_cast<uint8_t>(column),
                            .attrs = attrs,
                            .pair = pair,
                            .text = 0};
  apply(p, step, text);
  if (!p->keep_draws)
    return;
  draw_list_t *l = &p->draws;
  const size_t length = strlen(text) + 1;
  /* Sized for the most a few screens draw; a front end takes the steps
   * after every key. */
  assert(l->count < DRAW_STEPS_MAX && l->text_used + length <= DRAW_TEXT_MAX);
  l->steps[l->count] = step;
  l->steps[l->count++].text = static_cast<uint16_t>(l->text_used);
  memcpy(l->text + l->text_used, text, length);
  l->text_used += static_cast<uint32_t>(length);
}

void play_keep_draws(play_t *p)
{
  p->keep_draws = true;
  p->draws.count = 0;
  p->draws.text_used = 0;
}

const draw_list_t *play_take_draws(play_t *p)
{
  static draw_list_t taken; /* static: a list is too big for the stack to spare */
  taken.count = p->draws.count;
  taken.text_used = p->draws.text_used;
  memcpy(taken.steps, p->draws.steps, taken.count * sizeof taken.steps[0]);
  memcpy(taken.text, p->draws.text, taken.text_used);
  p->draws.count = 0;
  p->draws.text_used = 0;
  return &taken;
}

/* ---- the game's screen ---- */

static void view_init(play_view_t *v, bool reveal)
{
  memset(v, 0, sizeof *v);
  map_memory_init(&v->memory);
  v->reveal = reveal;
  v->repaint = true;
}

bool play_start(play_t *p, uint32_t rules, uint32_t seed, uint32_t monsters, bool load,
                dungeon_t *level, bool reveal)
{
  memset(p, 0, sizeof *p);
  if (!game_start_as(&p->game, rules, seed, monsters, load, level))
    return false;
  view_init(&p->view, reveal);
  words_turn(&p->game, p->view.message);
  message_log_add(&p->log, p->view.message);
  p->mode = PLAY_GAME;
  for (int y = 0; y < PLAY_ROWS; y++)
    clear_row(&p->screen, y);
  return true;
}

bool play_restore(play_t *p, game_snapshot_t *st, bool reveal)
{
  memset(p, 0, sizeof *p);
  view_init(&p->view, reveal);
  p->mode = PLAY_GAME;
  for (int y = 0; y < PLAY_ROWS; y++)
    clear_row(&p->screen, y);
  const bool taken = game_snapshot_take(st, &p->game, &p->view.memory, &p->log, p->view.message,
                                        &p->view.unknown_key);
  p->view.level = p->game.levels;
  return taken;
}

void play_free(play_t *p)
{
  free(p->before);
  p->before = nullptr;
  map_memory_free(&p->view.memory);
  game_end(&p->game);
}

void play_set_looks(play_t *p, background_t bg, int colours, bool has_dim, int16_t background)
{
  play_view_t *v = &p->view;
  v->palette = palette_for(bg, colours, has_dim);
  v->looks = true;
  memset(v->pairs, 0, sizeof v->pairs);
  if (!v->palette.colour)
    return;
  const palette_t &pal = v->palette;
  const struct {
    const cell_look_t &look;
    int pair;
  } pairs[] = {{pal.player, PLAY_PAIR_PLAYER},
               {pal.stairs, PLAY_PAIR_STAIRS},
               {pal.memory, PLAY_PAIR_MEMORY}};
  for (const auto &l : pairs) {
    if (l.look.colour >= 0)
      v->pairs[l.pair] = {.set = true, .fg = l.look.colour, .bg = background};
  }
  for (int kind = 0; kind < 8; kind++) {
    if (pal.monsters[kind].colour >= 0)
      v->pairs[PLAY_PAIR_MONSTER + kind] = {
          .set = true, .fg = pal.monsters[kind].colour, .bg = background};
  }
}

/* The pair of a look whose own pair is pair: none for the terminal's own
 * colour. */
static uint8_t pair_of(const cell_look_t &look, int pair)
{
  return look.colour >= 0 ? static_cast<uint8_t>(pair) : uint8_t{PLAY_PAIR_NONE};
}

/* Lays the look of map cell (x, y) of d, as drawn, over it; in_sight says
 * whether the player sees it now. */
/* What marks a cell a monster shown could step onto before the player's
 * next move, under rules of foresight. */
static constexpr uint8_t REACH_ATTRS = LOOK_UNDERLINE;

static void look_cell(play_t *p, const dungeon_t *d, int y, int x, bool in_sight, bool in_reach)
{
  const char ch = play_map_char(d, y, x);
  /* A cell a monster shown could step onto before the player's next move
   * is underlined, rock and cells not seen too. */
  if (ch == ' ') {
    if (in_reach)
      draw(p, DRAW_LOOK, y + 1, x, "", REACH_ATTRS, PLAY_PAIR_NONE);
    return;
  }
  const palette_t &pal = p->view.palette;
  cell_look_t look = pal.sight;
  uint8_t pair = PLAY_PAIR_NONE;
  const character_t *c = d->characters[y][x];
  if (c && ch == c->symbol && c->player) {
    look = pal.player;
    pair = pair_of(look, PLAY_PAIR_PLAYER);
  } else if (c && ch == c->symbol) {
    const uint32_t kind = c->monster->characteristics & LOOK_KIND_BITS;
    look = pal.monsters[kind];
    pair = pair_of(look, PLAY_PAIR_MONSTER + static_cast<int>(kind));
  } else if (ch == '<' || ch == '>') {
    look = pal.stairs;
    pair = pair_of(look, PLAY_PAIR_STAIRS);
  }
  /* Out of sight, a monster (shown only when the level is revealed) keeps
   * its own look, marked; on any other cell the memory's look replaces the
   * cell's own attributes: bright and dim at once is no look at all. */
  if (!in_sight && c && ch == c->symbol) {
    look.attrs |= pal.unseen_monster;
  } else if (!in_sight) {
    if (pal.memory.colour != LOOK_OWN)
      pair = pair_of(pal.memory, PLAY_PAIR_MEMORY);
    look.attrs = pal.memory.attrs;
  }
  if (in_reach)
    look.attrs |= REACH_ATTRS;
  if (look.attrs != 0 || pair != PLAY_PAIR_NONE)
    draw(p, DRAW_LOOK, y + 1, x, "", look.attrs, pair);
}

static void draw_status(play_t *p)
{
  const play_view_t *v = &p->view;
  const game_t *g = &p->game;
  char right[48];
  snprintf(right, sizeof right, "%s%sSeed %u", v->mark, v->mark[0] ? "  " : "", g->seed);
  const int right_len = static_cast<int>(strlen(right));
  char left[PLAY_COLUMNS + 1];
  snprintf(left, sizeof left, "Depth %u  Turn %u  Monsters %u", g->depth, g->player_turns,
           g->monsters_alive);
  if (right_len + 1 < PLAY_COLUMNS)
    left[PLAY_COLUMNS - right_len - 1] = '\0';
  draw(p, DRAW_CLEAR_ROW, STATUS_ROW);
  draw(p, DRAW_TEXT, STATUS_ROW, 0, left);
  draw(p, DRAW_TEXT, STATUS_ROW, PLAY_COLUMNS - right_len, right);
}

/* Takes in the cells the last command let the player see on the way (a
 * run's), without their characters: those are gone by now. */
static bool follow_glimpses(play_view_t *v, const game_t *g)
{
  /* Glimpses no wider than the sight now (a command that did not run)
   * leave nothing that taking in the sight would not. */
  const uint8_t(&glimpsed)[MAP_HEIGHT][MAP_WIDTH] = g->events.glimpsed;
  if (memcmp(glimpsed, g->d.pc_sight, sizeof glimpsed) == 0)
    return true;
  return map_memory_glimpse(&v->memory, &g->d, glimpsed);
}

bool play_lay_out_state(const play_t *p, char **text, size_t *size)
{
  *text = nullptr;
  FILE *f = open_memstream(text, size);
  bool laid_out = f && game_snapshot_write(f, &p->game, &p->view.memory, &p->log, p->view.message,
                                           p->view.unknown_key);
  if (f && fclose(f) != 0)
    laid_out = false;
  if (!laid_out) {
    free(*text);
    *text = nullptr;
  }
  return laid_out;
}

bool play_follow(play_t *p)
{
  play_view_t *v = &p->view;
  const game_t *g = &p->game;
  if (v->level != g->levels) {
    map_memory_free(&v->memory);
    map_memory_init(&v->memory);
    v->level = g->levels;
    v->repaint = true;
  }
  /* Kept while revealing too: what the player has seen follows from the
   * keys alone, however the game was drawn. */
  return (!g->rules->runs || follow_glimpses(v, g)) && map_memory_update(&v->memory, &g->d);
}

/* The message line, unless one is given: the note and then the message of
 * the last command, or where help is after a key that meant nothing. */
static void draw_message(play_t *p, const char *line)
{
  const play_view_t *v = &p->view;
  char text[2 * MESSAGE_SIZE]; /* the note and the message, cut to a line below */
  if (line)
    snprintf(text, sizeof text, "%s", line);
  else if (v->note[0] != '\0')
    snprintf(text, sizeof text, "%s %s", v->note, v->message);
  else
    snprintf(text, sizeof text, "%s",
             v->message[0] == '\0' && v->unknown_key ? WORDS_UNKNOWN_KEY : v->message);
  text[MESSAGE_SIZE - 1] = '\0';
  draw(p, DRAW_MESSAGE, 0, 0, text);
}

/* The game's screen, with line on the message line when it is not null. */
static bool show(play_t *p, const char *line)
{
  play_view_t *v = &p->view;
  game_t *g = &p->game;
  if (!play_follow(p))
    return false;
  const dungeon_t *d = shown_level(p);
  const bool whole = v->repaint;
  if (whole) {
    draw(p, DRAW_CLEAR);
    draw(p, DRAW_LEVEL);
  }
  static uint8_t reach[MAP_HEIGHT][MAP_WIDTH]; /* static: a grid the stack need not hold */
  game_shown_reach(g, reach);
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      const bool in_sight = g->d.pc_sight[y][x] != 0;
      const character_t *who = g->d.characters[y][x];
      const uint8_t open = g->d.hardness[y][x] == 0;
      const bool changed = whole || who != v->who[y][x] || open != v->open[y][x] ||
                           in_sight != (v->sight[y][x] != 0) || reach[y][x] != v->reach[y][x];
      if (!changed)
        continue;
      if (!whole)
        draw(p, DRAW_CELL, y + 1, x);
      if (v->looks)
        look_cell(p, d, y, x, in_sight, reach[y][x] != 0);
      v->sight[y][x] = in_sight;
      v->reach[y][x] = reach[y][x];
      v->who[y][x] = who;
      v->open[y][x] = open;
    }
  }
  v->repaint = false;
  draw_message(p, line);
  draw_status(p);
  draw(p, DRAW_REFRESH);
  return true;
}

/* What marks the killer, on the cell where the player stood: its own
 * look, reversed, bold and underlined, which no other cell has. */
static constexpr uint8_t KILLER_MARK = LOOK_REVERSE | LOOK_BOLD | LOOK_UNDERLINE;

/* Marks the killer of a game lost, which stands where the player died. */
static void mark_killer(play_t *p)
{
  const game_t *g = &p->game;
  const character_t *killer = g->events.pc_killer;
  const position_t at = g->d.player_pos;
  const dungeon_t *d = shown_level(p);
  if (!p->view.looks || !killer || d->characters[at.y][at.x] != killer)
    return;
  const uint32_t kind = killer->monster->characteristics & LOOK_KIND_BITS;
  const cell_look_t look = p->view.palette.monsters[kind];
  draw(p, DRAW_LOOK, at.y + 1, at.x, "", static_cast<uint8_t>(look.attrs | KILLER_MARK),
       pair_of(look, PLAY_PAIR_MONSTER + static_cast<int>(kind)));
}

/* The prompt below the map asking for a key. */
static void prompt_below(play_t *p, const char *text)
{
  draw(p, DRAW_CLEAR_ROW, PROMPT_ROW);
  draw(p, DRAW_TEXT, PROMPT_ROW, 0, text);
  draw(p, DRAW_REFRESH);
}

/* The board of a game lost: its killer on the message line and marked
 * where the player stood, and with prompt a line below the map asking
 * for a key. */
static bool show_death(play_t *p, bool prompt)
{
  char line[MESSAGE_SIZE];
  words_death_line(&p->game, line);
  if (!show(p, line))
    return false;
  mark_killer(p);
  draw(p, DRAW_REFRESH);
  if (prompt)
    prompt_below(p, WORDS_DEATH_PROMPT);
  return true;
}

/* The summary's left edge and width, and its first row. */
static constexpr int SUMMARY_COLUMN = 4;
static constexpr int SUMMARY_WIDTH = PLAY_COLUMNS - 2 * SUMMARY_COLUMN;
static constexpr int SUMMARY_ROW = 8;

/* How a game won or lost ended, its score, and a prompt for a key, on a
 * screen of their own with the status line. */
static void show_summary(play_t *p)
{
  char summary[SUMMARY_SIZE];
  words_summary(&p->game, summary, sizeof summary);
  char lines[SUMMARY_SIZE + PLAY_ROWS];
  words_wrap(summary, SUMMARY_WIDTH, lines, sizeof lines);
  draw(p, DRAW_CLEAR);
  int y = SUMMARY_ROW;
  for (char *line = lines; line;) {
    char *next = strchr(line, '\n');
    if (next)
      *next++ = '\0';
    draw(p, DRAW_TEXT, y++, SUMMARY_COLUMN, line);
    line = next;
  }
  char score[SUMMARY_SIZE];
  const play_score_t &sc = p->score;
  words_score(sc.given, sc.kept, sc.points, sc.rank, sc.games, score, sizeof score);
  draw(p, DRAW_TEXT, y + 1, SUMMARY_COLUMN, score);
  draw(p, DRAW_TEXT, y + 3, SUMMARY_COLUMN, WORDS_PRESS_A_KEY);
  draw_status(p);
  draw(p, DRAW_REFRESH);
}

/* The screen of the game as it stands: the board when it is lost. */
static bool show_game(play_t *p)
{
  if (p->game.state == GAME_LOST && p->game.events.pc_killer)
    return show_death(p, false);
  return show(p, nullptr);
}

void play_note(play_t *p, const char *text)
{
  snprintf(p->view.note, sizeof p->view.note, "%s", text);
}

bool play_show_cut(play_t *p, uint32_t keys)
{
  char line[MESSAGE_SIZE];
  words_cut(keys, line, sizeof line);
  return show(p, line);
}

void play_set_score(play_t *p, uint64_t points, bool kept, uint64_t rank, uint64_t games)
{
  p->score = {.given = true, .kept = kept, .points = points, .rank = rank, .games = games};
}

void play_show_end(play_t *p)
{
  if (p->game.state == GAME_WON) {
    draw(p, DRAW_WIN);
  } else if (p->game.state == GAME_LOST) {
    /* The lose screen writes its prompt over the last row without clearing
     * it; blank, it reads as the win screen's does, the prompt alone. */
    draw(p, DRAW_CLEAR_ROW, STATUS_ROW);
    draw(p, DRAW_LOSE);
  }
}

void play_say(play_t *p, const char *text)
{
  char line[MESSAGE_SIZE];
  snprintf(line, sizeof line, "%s", text);
  draw(p, DRAW_MESSAGE, 0, 0, line);
  draw(p, DRAW_REFRESH);
}

/* Puts mark on the status line before the seed from now on, and shows it. */
static void mark(play_t *p, const char *text)
{
  snprintf(p->view.mark, sizeof p->view.mark, "%s", text);
  draw_status(p);
  draw(p, DRAW_REFRESH);
}

/* ---- the screens of their own ---- */

/* Text from column x of row y, in a look when the view has colour. */
static void put(play_t *p, int y, int x, const char *text, uint8_t attrs = 0,
                uint8_t pair = PLAY_PAIR_NONE)
{
  const bool colour = p->view.looks && p->view.palette.colour;
  draw(p, DRAW_TEXT, y, x, text, colour ? attrs : 0, colour ? pair : uint8_t{PLAY_PAIR_NONE});
}

/* The help screen's last two rows name the colours, each word in its own,
 * when there are colours; a row break is a word of its own. */
static constexpr int HELP_COLOUR_ROW = PLAY_ROWS - 2;

/* What a word of the colours' rows is drawn in: a look of the palette. */
enum word_look {
  WORD_PLAIN,
  WORD_PLAYER,
  WORD_STAIRS,
  WORD_MEMORY,  /* and says what memory looks like, not its text */
  WORD_MONSTER, /* plus a kind's smart, telepathic and tunnelling bits */
};

static void help_colours(play_t *p)
{
  struct word {
    const char *text; /* null: the next row */
    int look;
  };
  static constexpr word WORDS[] = {
      {"Colours  ", WORD_PLAIN},
      {"neither 1 nor 2", WORD_MONSTER},
      {", ", WORD_PLAIN},
      {"smart", WORD_MONSTER + NPC_SMART},
      {", ", WORD_PLAIN},
      {"telepathic", WORD_MONSTER + NPC_TELE},
      {", ", WORD_PLAIN},
      {"both", WORD_MONSTER + (NPC_SMART | NPC_TELE)},
      {"; ", WORD_PLAIN},
      {"bright", WORD_MONSTER + (NPC_SMART | NPC_TELE | NPC_TUNNEL)},
      {" ones tunnel.", WORD_PLAIN},
      {nullptr, WORD_PLAIN},
      {"         ", WORD_PLAIN},
      {"you", WORD_PLAYER},
      {", ", WORD_PLAIN},
      {"staircases", WORD_STAIRS},
      {"; what is out of sight is ", WORD_PLAIN},
      {"", WORD_MEMORY},
      {".", WORD_PLAIN},
  };
  const palette_t &pal = p->view.palette;
  int y = HELP_COLOUR_ROW;
  int x = 0;
  for (const word &w : WORDS) {
    if (!w.text) {
      y++;
      x = 0;
      continue;
    }
    const char *text = w.look == WORD_MEMORY ? pal.memory_word : w.text;
    const int kind = w.look - WORD_MONSTER;
    const cell_look_t look = w.look == WORD_PLAYER   ? pal.player
                             : w.look == WORD_STAIRS ? pal.stairs
                             : w.look == WORD_MEMORY ? pal.memory
                             : kind >= 0             ? pal.monsters[kind]
                                                     : pal.sight;
    const int pair = w.look == WORD_PLAYER   ? PLAY_PAIR_PLAYER
                     : w.look == WORD_STAIRS ? PLAY_PAIR_STAIRS
                     : w.look == WORD_MEMORY ? PLAY_PAIR_MEMORY
                     : kind >= 0             ? PLAY_PAIR_MONSTER + kind
                                             : PLAY_PAIR_NONE;
    put(p, y, x, text, look.attrs, pair_of(look, pair));
    x += static_cast<int>(strlen(text));
  }
}

static void show_help(play_t *p)
{
  draw(p, DRAW_CLEAR);
  for (int y = 0; y < HELP_LINES; y++)
    put(p, y, 0, words_help(y));
  if (p->view.looks && p->view.palette.colour)
    help_colours(p);
  draw(p, DRAW_REFRESH);
  p->view.repaint = true;
}

/* A monster the player sees, and how many steps away. */
struct in_sight {
  const character_t *m;
  int steps;
};

/* The monsters the player sees, nearest first, ties in reading order; at
 * most size of them. Sight reaches SIGHT_RADIUS cells, so only the square
 * around the player is searched. */
static uint32_t monsters_in_sight(const game_t *g, in_sight *seen, uint32_t size)
{
  const position_t at = g->d.player_pos;
  uint32_t n = 0;
  for (int y = max(at.y - SIGHT_RADIUS, 0); y <= min(at.y + SIGHT_RADIUS, MAP_HEIGHT - 1); y++) {
    for (int x = max(at.x - SIGHT_RADIUS, 0); x <= min(at.x + SIGHT_RADIUS, MAP_WIDTH - 1); x++) {
      const character_t *c = g->d.characters[y][x];
      if (!g->d.pc_sight[y][x] || !c || c->player || n == size)
        continue;
      const int steps = max(abs(x - at.x), abs(y - at.y));
      uint32_t i = n++;
      for (; i > 0 && seen[i - 1].steps > steps; i--)
        seen[i] = seen[i - 1];
      seen[i] = {.m = c, .steps = steps};
    }
  }
  return n;
}

/* Puts text from row *y on, broken between words at the screen's edge,
 * each further row indented; *y moves past it. False, with nothing put,
 * when it would pass row last. */
static bool put_wrapped(play_t *p, int *y, int last, const char *text)
{
  static constexpr int INDENT = 4;
  char rows[PLAY_ROWS][PLAY_COLUMNS + 1];
  int used = 0;
  const char *at = text;
  while (*at != '\0') {
    const int room = PLAY_COLUMNS - (used == 0 ? 0 : INDENT);
    int len = static_cast<int>(strlen(at));
    if (len > room) {
      len = room;
      while (len > 0 && at[len] != ' ')
        len--;
      if (len == 0)
        len = room;
    }
    if (*y + used > last)
      return false;
    snprintf(rows[used], sizeof rows[used], "%*s%.*s", used == 0 ? 0 : INDENT, "", len, at);
    used++;
    at += len;
    while (*at == ' ')
      at++;
  }
  for (int i = 0; i < used; i++)
    put(p, (*y)++, 0, rows[i]);
  return true;
}

/* The monsters in sight on a screen of their own; false, with the note
 * that none is, when there is none. */
static bool show_look(play_t *p)
{
  static constexpr uint32_t SQUARE = (2 * SIGHT_RADIUS + 1) * (2 * SIGHT_RADIUS + 1);
  in_sight seen[SQUARE];
  const uint32_t count = monsters_in_sight(&p->game, seen, SQUARE);
  if (count == 0)
    return false;
  draw(p, DRAW_CLEAR);
  int y = 1;
  uint32_t shown = 0;
  for (; shown < count; shown++) {
    char line[2 * PLAY_COLUMNS];
    words_look(&p->game, seen[shown].m, line, sizeof line);
    if (!put_wrapped(p, &y, PLAY_ROWS - 1, line))
      break;
  }
  /* What is heard and where the last few are, below them when they fit. */
  char more[2 * PLAY_COLUMNS];
  if (words_heard(&p->game, more, sizeof more))
    put_wrapped(p, &y, PLAY_ROWS - 1, more);
  if (words_few_left(&p->game, more, sizeof more))
    put_wrapped(p, &y, PLAY_ROWS - 1, more);
  char title[PLAY_COLUMNS + 1];
  words_look_title(count, shown, title, sizeof title);
  put(p, 0, 0, title);
  draw(p, DRAW_REFRESH);
  p->view.repaint = true;
  return true;
}

/* The first entry of the history's last page: where it opens. */
static uint32_t history_start(const message_log_t *log)
{
  return log->count > HISTORY_ROWS ? log->count - HISTORY_ROWS : 0;
}

static void show_history(play_t *p)
{
  const message_log_t *log = &p->log;
  const uint32_t first = p->history_first;
  draw(p, DRAW_CLEAR);
  const uint32_t shown = min(log->count - first, HISTORY_ROWS);
  char title[128]; /* room for any count; put cuts it to the row */
  words_history_title(log, first, shown, title, sizeof title);
  put(p, 0, 0, title);
  for (uint32_t i = 0; i < shown; i++) {
    char line[PLAY_COLUMNS + 1];
    message_log_line(message_log_entry(log, first + i), line, sizeof line);
    put(p, static_cast<int>(i) + 1, 0, line);
  }
  draw(p, DRAW_REFRESH);
  p->view.repaint = true;
}

/* A key typed on the history screen: true, with the first entry shown
 * moved, when it pages (k or Up older, j or Down newer, when there is
 * more than a screen); false when it leaves. */
static bool history_page(play_t *p, int key)
{
  const uint32_t last_page = history_start(&p->log);
  uint32_t &first = p->history_first;
  /* Paging keys page only when there is more than a screen to show. */
  if (last_page == 0)
    return false;
  if (key == KEY_CODE_UP || key == 'k' || key == KEY_CODE_PPAGE) {
    first = first > HISTORY_ROWS ? first - HISTORY_ROWS : 0;
    return true;
  }
  if (key == KEY_CODE_DOWN || key == 'j' || key == KEY_CODE_NPAGE) {
    first = min(first + HISTORY_ROWS, last_page);
    return true;
  }
  return false;
}

/* ---- keys and time ---- */

/* Carries out key as the game does: its command, as the game's rules know
 * it; after a resize the whole screen is to be drawn again, and a key that
 * means nothing has the message line say where help is. The note goes. */
static void command(play_t *p, int key)
{
  game_t *g = &p->game;
  const command_t cmd = game_command_for(g, command_for_key(key));
  p->view.note[0] = '\0';
  if (key == KEY_CODE_RESIZE)
    p->view.repaint = true;
  p->view.unknown_key = cmd == COMMAND_NONE && key != KEY_CODE_RESIZE;
  game_command(g, cmd);
  words_turn(g, p->view.message);
}

void play_keep_keys(play_t *p, recording_writer_t *record, const char *shown_record_path,
                    saved_game_t *save)
{
  p->record = record;
  p->shown_record_path = shown_record_path;
  p->save = save;
}

void play_take(play_t *p, int key)
{
  /* A sequence that stands for no key is no key of the game: neither
   * recorded nor kept. */
  const bool game_key = key != DROPPED_KEY;
  recording_writer_t *record = p->record;
  const bool was_recording = record && record->error == 0;
  if (record && game_key)
    recording_add_key(record, key);
  const bool keep = p->save && game_key;
  if (keep) {
    free(p->before);
    p->before = nullptr;
    p->keys_before = p->save->game.key_count;
    play_lay_out_state(p, &p->before, &p->before_size);
  }
  const bool lost_before = p->keys_lost;
  if (keep && !p->keys_lost && !saved_game_add_key(p->save, key))
    p->keys_lost = true;
  p->taking = true;
  command(p, key);
  p->taking = false;
  if (p->keys_lost && !lost_before)
    play_note(p, WORDS_KEYS_FULL);
  message_log_add(&p->log, p->view.message);
  if (was_recording && record->error != 0) {
    char note[MESSAGE_SIZE]; /* cut to the line */
    words_recording_stopped(record->error, p->shown_record_path, note, sizeof note);
    play_note(p, note);
  }
}

void play_replay(play_t *p, const recording_t *r, const char *path)
{
  p->replay = r;
  p->replay_path = path;
  p->used = 0;
  p->mode = PLAY_REPLAYING;
  replay_pace_init(&p->pace);
  replay_pace_mark(&p->pace, p->view.mark, sizeof p->view.mark);
  p->due_ms = NOT_YET;
}

/* The game is over: its end follows, the board of a game lost first, once
 * the keys are quiet. */
static void begin_end(play_t *p)
{
  const game_state_t state = p->game.state;
  p->quiet_until_ms = NOT_YET;
  p->mode = state == GAME_LOST  ? PLAY_DEATH_QUIET
            : state == GAME_WON ? PLAY_END_QUIET
                                : PLAY_FINISHED;
}

/* A replay whose keys turn out not to fit their game stops, saying why. */
static play_step_t replay_damaged(play_t *p)
{
  if (recording_keys_fit(p->replay, p->used, p->game.state == GAME_PLAYING, p->replay_path,
                         p->failure, sizeof p->failure))
    p->failure[0] = '\0';
  p->mode = PLAY_FINISHED;
  return PLAY_DONE;
}

/* Where a replay goes once its key was shown: on to its next key, to its
 * end, or to a stop where its keys run out. */
static play_step_t replay_goes_on(play_t *p)
{
  const recording_t *r = p->replay;
  if (p->game.state != GAME_PLAYING) {
    if (p->used < r->key_count)
      return replay_damaged(p);
    begin_end(p);
    return PLAY_ON;
  }
  if (p->used == r->key_count && r->finished)
    return replay_damaged(p);
  if (p->used == r->key_count) {
    if (!play_show_cut(p, p->used))
      return PLAY_NO_MEMORY;
    p->mode = PLAY_CUT;
    return PLAY_DROP_TYPED;
  }
  p->due_ms = NOT_YET;
  return PLAY_ON;
}

static play_step_t replay_next(play_t *p)
{
  play_take(p, p->replay->keys[p->used++]);
  if (!show_game(p))
    return PLAY_NO_MEMORY;
  return replay_goes_on(p);
}

play_step_t play_show(play_t *p)
{
  if (!show_game(p))
    return PLAY_NO_MEMORY;
  if (p->mode == PLAY_REPLAYING && p->used == p->replay->key_count)
    return replay_goes_on(p);
  return PLAY_ON;
}

int play_wait_ms(play_t *p, int64_t now_ms)
{
  /* A pause or a quiet spell runs from when its screen was shown, which
   * is when the front end asks how long to wait. */
  if (p->due_ms == NOT_YET)
    p->due_ms = now_ms + replay_pace_ms(&p->pace);
  if (p->quiet_until_ms == NOT_YET)
    p->quiet_until_ms = now_ms + END_QUIET_MS;
  int64_t until = -1;
  if (p->mode == PLAY_REPLAYING && !p->pace.paused)
    until = p->due_ms;
  else if (p->mode == PLAY_DEATH_QUIET || p->mode == PLAY_END_QUIET)
    until = p->quiet_until_ms;
  if (until < 0)
    return -1;
  return until > now_ms ? static_cast<int>(until - now_ms) : 0;
}

/* A key for the rules, the screen after it, and the end when it ended the
 * game. */
static play_step_t take_game_key(play_t *p, int key)
{
  play_take(p, key);
  if (!show_game(p))
    return PLAY_NO_MEMORY;
  if (p->game.state != GAME_PLAYING) {
    begin_end(p);
    return PLAY_OVER;
  }
  /* Keys typed before the player could see what disturbed the game were
   * typed blind: they are dropped, never played nor recorded. */
  return p->game.disturbed ? PLAY_DROP_TYPED : PLAY_ON;
}

/* A key on the game's screen: one that works the screen, or the rules'. */
static play_step_t game_key(play_t *p, int key)
{
  switch (key) {
  case SAVE_KEY:
    return PLAY_SAVE;
  case HELP_KEY:
    show_help(p);
    p->mode = PLAY_HELP;
    return PLAY_ON;
  case HISTORY_KEY:
    p->history_first = history_start(&p->log);
    show_history(p);
    p->mode = PLAY_HISTORY;
    return PLAY_ON;
  case LOOK_KEY:
  case LOOK_KEY_TOO:
    if (show_look(p)) {
      p->mode = PLAY_LOOK;
      return PLAY_ON;
    } else {
      /* None in sight: the message line says so, alone, until the next key. */
      char line[MESSAGE_SIZE];
      words_look_none(&p->game, line);
      return show(p, line) ? PLAY_ON : PLAY_NO_MEMORY;
    }
  case QUIT_KEY:
    play_say(p, WORDS_REALLY_QUIT);
    p->mode = PLAY_ASK_QUIT;
    return PLAY_ON;
  default:
    return take_game_key(p, key);
  }
}

/* Back from a screen of its own to the game's. */
static play_step_t back_to_game(play_t *p)
{
  p->mode = PLAY_GAME;
  return show_game(p) ? PLAY_ON : PLAY_NO_MEMORY;
}

static play_step_t replay_key(play_t *p, int key)
{
  if (key == PLAY_NO_KEY && p->pace.paused) {
    p->mode = PLAY_FINISHED;
    return PLAY_DONE;
  }
  const replay_pace_t before = p->pace;
  const replay_action_t action = replay_pace_key(&p->pace, key);
  if (action == REPLAY_STOP) {
    p->mode = PLAY_FINISHED;
    return PLAY_DONE;
  }
  if (action == REPLAY_STEP)
    return replay_next(p);
  /* A key that changes nothing leaves the pause before the key as it was. */
  if (before.paused == p->pace.paused && before.pace == p->pace.pace)
    return PLAY_ON;
  char text[REPLAY_MARK_SIZE];
  replay_pace_mark(&p->pace, text, sizeof text);
  mark(p, text);
  p->due_ms = NOT_YET;
  return PLAY_ON;
}

/* The end screen, once the board of a game lost has let go or a game won
 * was quiet. */
static play_step_t to_end(play_t *p)
{
  play_show_end(p);
  p->mode = PLAY_END;
  return PLAY_ON;
}

play_step_t play_key(play_t *p, int key, int64_t now_ms)
{
  switch (p->mode) {
  case PLAY_GAME:
    return game_key(p, key);
  case PLAY_HELP:
  case PLAY_LOOK:
    return back_to_game(p);
  case PLAY_HISTORY:
    if (!history_page(p, key))
      return back_to_game(p);
    show_history(p);
    return PLAY_ON;
  case PLAY_ASK_QUIT:
    if (key == CONFIRM_KEY)
      return take_game_key(p, QUIT_KEY);
    return back_to_game(p);
  case PLAY_REPLAYING:
    return replay_key(p, key);
  case PLAY_DEATH_QUIET:
  case PLAY_END_QUIET:
    p->quiet_until_ms = now_ms + END_QUIET_MS;
    return PLAY_ON;
  case PLAY_DEATH:
  case PLAY_WON:
    show_summary(p);
    p->mode = PLAY_SUMMARY;
    return PLAY_ON;
  case PLAY_SUMMARY:
    return to_end(p);
  case PLAY_CUT:
  case PLAY_END:
  case PLAY_FINISHED:
    p->mode = PLAY_FINISHED;
    return PLAY_DONE;
  }
  return PLAY_ON;
}

play_step_t play_time(play_t *p, int64_t /* now_ms: the wait is over, whenever */)
{
  switch (p->mode) {
  case PLAY_REPLAYING:
    return p->pace.paused ? PLAY_ON : replay_next(p);
  case PLAY_DEATH_QUIET:
    if (!show_death(p, true))
      return PLAY_NO_MEMORY;
    p->mode = PLAY_DEATH;
    return PLAY_ON;
  case PLAY_END_QUIET:
    /* A game won is held as one lost is: its last move, then a key. */
    prompt_below(p, WORDS_PRESS_A_KEY);
    p->mode = PLAY_WON;
    return PLAY_ON;
  default:
    return PLAY_ON;
  }
}
