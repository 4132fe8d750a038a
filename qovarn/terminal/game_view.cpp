/*
 * The game's screen beyond what the screen module draws. The level goes
 * through draw_dungeon and draw_position, which write plain characters;
 * colour is then laid over the cells with chgat, so the characters are the
 * same with colour or without. The view owns the memory of the level being
 * played and forgets it when the game moves to another level.
 *
 * Which cells to draw after a command: those the rules marked (a character
 * moved, rock was dug) and those whose sight changed (newly seen cells take
 * on the true level; cells left behind lose their monsters and dim). A cell
 * in sight both times changes only by a mark, and one out of sight both
 * times not at all.
 */
#include "game_view.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display_result.h"
#include "keys.h"

#include <curses.h> /* last: its macros break headers included after it */

/* The colour pairs, one for each look of the palette that has a colour
 * of its own. A monster's pair is PAIR_MONSTER plus its kind's smart,
 * telepathic and tunnelling bits. */
enum colour_pair : short {
  PAIR_PLAYER = 1,
  PAIR_STAIRS,
  PAIR_MONSTER,
  PAIR_MEMORY = PAIR_MONSTER + 8,
  PAIR_COUNT,
};
static constexpr uint32_t LOOK_KIND_BITS = NPC_SMART | NPC_TELE | NPC_TUNNEL;
static_assert(LOOK_KIND_BITS == 7, "a kind's look is one of the palette's eight");

/* The rows the history screen gives to messages, below its title. */
static constexpr uint32_t HISTORY_ROWS = SCREEN_HEIGHT - 1;

/* The message line after a key that means nothing. */
static const char *const UNKNOWN_KEY_HINT = "Unknown key: press ? for help.";

bool colour_allowed(void)
{
  const char *no_colour = getenv("NO_COLOR");
  return !no_colour || no_colour[0] == '\0';
}

static bool screen_has_colour(void)
{
  return has_colors() && start_color() != ERR && COLORS >= 8 && COLOR_PAIRS > PAIR_COUNT;
}

void view_init(game_view_t *v, bool reveal)
{
  memset(v, 0, sizeof *v);
  map_memory_init(&v->memory);
  v->reveal = reveal;
  v->repaint = true;
}

/* The pair of a look whose own pair is pair: none for the terminal's own
 * colour. */
static short pair_of(const cell_look_t &look, short pair)
{
  return look.colour >= 0 ? pair : 0;
}

static attr_t attrs_of(const cell_look_t &look)
{
  return ((look.attrs & LOOK_BOLD) ? A_BOLD : A_NORMAL) |
         ((look.attrs & LOOK_DIM) ? A_DIM : A_NORMAL) |
         ((look.attrs & LOOK_REVERSE) ? A_REVERSE : A_NORMAL) |
         ((look.attrs & LOOK_UNDERLINE) ? A_UNDERLINE : A_NORMAL);
}

void view_start_looks(game_view_t *v, bool colour, background_t bg)
{
  int colours = 0;
  short background = -1;
  if (colour && screen_has_colour()) {
    colours = COLORS;
    /* The terminal's own background, where it lets us keep it; else the
     * screen is black, whatever the terminal's was. */
    if (use_default_colors() != OK) {
      background = COLOR_BLACK;
      bg = BACKGROUND_DARK;
    }
  }
  v->palette = palette_for(bg, colours, (termattrs() & A_DIM) != 0);
  v->looks = true;
  if (!v->palette.colour)
    return;
  const palette_t &p = v->palette;
  const struct {
    const cell_look_t &look;
    short pair;
  } pairs[] = {{p.player, PAIR_PLAYER}, {p.stairs, PAIR_STAIRS}, {p.memory, PAIR_MEMORY}};
  for (const auto &l : pairs) {
    if (l.look.colour >= 0)
      init_pair(l.pair, l.look.colour, background);
  }
  for (short kind = 0; kind < 8; kind++) {
    if (p.monsters[kind].colour >= 0)
      init_pair(static_cast<short>(PAIR_MONSTER + kind), p.monsters[kind].colour, background);
  }
}

void view_free(game_view_t *v)
{
  map_memory_free(&v->memory);
}

/* Lays the look of map cell (x, y) of d, as drawn, over it; in_sight says
 * whether the player sees it now. */
static void look_cell(const game_view_t *v, dungeon_t *d, int y, int x, bool in_sight)
{
  const char ch = get_map_char(d, y, x);
  if (ch == ' ')
    return;
  const palette_t &p = v->palette;
  cell_look_t look = p.sight;
  short pair = 0;
  const character_t *c = d->characters[y][x];
  if (c && ch == c->symbol && c->player) {
    look = p.player;
    pair = pair_of(look, PAIR_PLAYER);
  } else if (c && ch == c->symbol) {
    const uint32_t kind = c->monster->characteristics & LOOK_KIND_BITS;
    look = p.monsters[kind];
    pair = pair_of(look, static_cast<short>(PAIR_MONSTER + kind));
  } else if (ch == '<' || ch == '>') {
    look = p.stairs;
    pair = pair_of(look, PAIR_STAIRS);
  }
  /* Out of sight, a monster (shown only when the level is revealed) keeps
   * its own look, marked; on any other cell the memory's look replaces the
   * cell's own attributes: bright and dim at once is no look at all. */
  if (!in_sight && c && ch == c->symbol) {
    look.attrs |= p.unseen_monster;
  } else if (!in_sight) {
    if (p.memory.colour != LOOK_OWN)
      pair = pair_of(p.memory, PAIR_MEMORY);
    look.attrs = p.memory.attrs;
  }
  const attr_t attr = attrs_of(look);
  if (attr != A_NORMAL || pair != 0)
    mvwchgat(stdscr, y + 1, x, 1, attr, pair, nullptr);
}

static void draw_status(const game_view_t *v, const game_t *g)
{
  char right[48];
  snprintf(right, sizeof right, "%s%sSeed %u", v->mark, v->mark[0] ? "  " : "", g->seed);
  const int right_len = static_cast<int>(strlen(right));
  char left[SCREEN_WIDTH + 1];
  snprintf(left, sizeof left, "Depth %u  Turn %u  Monsters %u", g->depth, g->player_turns,
           g->monsters_alive);
  wmove(stdscr, STATUS_ROW, 0);
  wclrtoeol(stdscr);
  waddnstr(stdscr, left, SCREEN_WIDTH - right_len - 1);
  mvwaddnstr(stdscr, STATUS_ROW, SCREEN_WIDTH - right_len, right, -1);
}

/* Takes in the cells the last command let the player see on the way (a
 * run's), without their characters: those are gone by now. */
static bool follow_glimpses(game_view_t *v, const game_t *g)
{
  /* Glimpses no wider than the sight now (a command that did not run)
   * leave nothing that taking in the sight would not. */
  if (memcmp(g->glimpsed, g->d.pc_sight, sizeof g->glimpsed) == 0)
    return true;
  return map_memory_glimpse(&v->memory, &g->d, g->glimpsed);
}

bool view_follow(game_view_t *v, const game_t *g)
{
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
static void show_message(const game_view_t *v, const game_t *g, const char *line)
{
  char text[2 * MESSAGE_SIZE]; /* the note and the message, cut to a line below */
  if (line)
    snprintf(text, sizeof text, "%s", line);
  else if (v->note[0] != '\0')
    snprintf(text, sizeof text, "%s %s", v->note, g->message);
  else
    snprintf(text, sizeof text, "%s",
             g->message[0] == '\0' && v->unknown_key ? UNKNOWN_KEY_HINT : g->message);
  text[MESSAGE_SIZE - 1] = '\0';
  display_message(text);
}

/* view_show, with line on the message line when it is not null. */
static bool show(game_view_t *v, game_t *g, const char *line)
{
  if (!view_follow(v, g))
    return false;
  dungeon_t *d = v->reveal ? &g->d : &v->memory.d;
  const bool whole = v->repaint || g->redraw;
  if (whole) {
    werase(stdscr);
    draw_dungeon(d);
  }
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      const bool in_sight = g->d.pc_sight[y][x] != 0;
      const bool changed = whole || g->dirty[y][x] || in_sight != (v->sight[y][x] != 0);
      if (!changed)
        continue;
      if (!whole)
        draw_position(d, x, y);
      if (v->looks)
        look_cell(v, d, y, x, in_sight);
      v->sight[y][x] = in_sight;
      g->dirty[y][x] = 0;
    }
  }
  v->repaint = false;
  g->redraw = false;
  show_message(v, g, line);
  draw_status(v, g);
  refresh_screen();
  return true;
}

/* The killer of g, lost, in words with a capital: "A smart monster 1". */
static void killer_words(const game_t *g, char *out, size_t size)
{
  monster_describe(g->events.pc_killer, true, out, size);
  out[0] = static_cast<char>(toupper(static_cast<unsigned char>(out[0])));
}

bool view_show_death(game_view_t *v, game_t *g, bool prompt)
{
  char killer[MONSTER_WORDS_SIZE];
  killer_words(g, killer, sizeof killer);
  const int32_t speed = g->events.pc_killer->speed;
  const char *pace = monster_pace(speed);
  char line[2 * MESSAGE_SIZE];
  snprintf(line, sizeof line, "%s kills you: speed %d, %s.", killer, speed, pace);
  if (strlen(line) >= MESSAGE_SIZE)
    snprintf(line, sizeof line, "%s kills you: %s.", killer, pace);
  line[MESSAGE_SIZE - 1] = '\0';
  if (!show(v, g, line))
    return false;
  if (prompt)
    view_prompt("Press a key to go on.");
  return true;
}

bool view_show(game_view_t *v, game_t *g)
{
  if (g->state == GAME_LOST && g->events.pc_killer)
    return view_show_death(v, g, false);
  return show(v, g, nullptr);
}

/* "1 kill", "3 kills". */
static const char *plural(uint32_t n)
{
  return n == 1 ? "" : "s";
}

void view_summary(const game_t *g, char *out, size_t size)
{
  char how[SUMMARY_SIZE];
  if (g->state == GAME_LOST && g->events.pc_killer) {
    char killer[MONSTER_WORDS_SIZE];
    killer_words(g, killer, sizeof killer);
    snprintf(how, sizeof how, "%s (speed %d, %s) killed you", killer, g->events.pc_killer->speed,
             monster_pace(g->events.pc_killer->speed));
  } else {
    snprintf(how, sizeof how, "%s", g->state == GAME_WON ? "You won" : "You quit");
  }
  snprintf(out, size, "%s: %u kill%s in %u turn%s, at depth %u.", how, g->kills, plural(g->kills),
           g->player_turns, plural(g->player_turns), g->depth);
}

void view_command(game_view_t *v, game_t *g, int key)
{
  const command_t cmd = game_command_for(g, command_for_key(key));
  v->note[0] = '\0';
  if (key == KEY_RESIZE)
    v->repaint = true;
  v->unknown_key = cmd == COMMAND_NONE && key != KEY_RESIZE;
  game_command(g, cmd);
}

void view_note(game_view_t *v, const char *text)
{
  snprintf(v->note, sizeof v->note, "%s", text);
}

bool view_show_cut(game_view_t *v, game_t *g, uint32_t keys)
{
  char line[MESSAGE_SIZE];
  snprintf(line, sizeof line, "The recording stops here, cut short after %u keys. Press a key.",
           keys);
  return show(v, g, line);
}

void view_show_end(const game_t *g)
{
  if (g->state == GAME_WON) {
    display_win();
  } else if (g->state == GAME_LOST) {
    /* The lose screen writes its prompt over the last row without clearing
     * it; blank, it reads as the win screen's does, the prompt alone. */
    wmove(stdscr, STATUS_ROW, 0);
    wclrtoeol(stdscr);
    display_lose();
  }
}

void view_mark(game_view_t *v, const game_t *g, const char *mark)
{
  snprintf(v->mark, sizeof v->mark, "%s", mark);
  draw_status(v, g);
  refresh_screen();
}

void view_ask(const char *text)
{
  char line[MESSAGE_SIZE];
  snprintf(line, sizeof line, "%s", text);
  display_message(line);
  refresh_screen();
}

void view_prompt(const char *text)
{
  wmove(stdscr, PROMPT_ROW, 0);
  wclrtoeol(stdscr);
  waddnstr(stdscr, text, SCREEN_WIDTH);
  refresh_screen();
}

/* Text from column x of row y, in attr and pair when the view has colour. */
static void put(const game_view_t *v, int y, int x, const char *text, attr_t attr = A_NORMAL,
                short pair = 0)
{
  const bool colour = v->looks && v->palette.colour;
  if (colour)
    wattr_set(stdscr, attr, pair, nullptr);
  mvwaddnstr(stdscr, y, x, text, SCREEN_WIDTH - x);
  if (colour)
    wattr_set(stdscr, A_NORMAL, 0, nullptr);
}

// clang-format off
static const char *const HELP[] = {
    "Qovarn: kill every monster on the level.                  Any key goes back.",
    "",
    "Move     y k u    7 8 9       Home Up  PgUp    Rest      .  5  space, R long",
    "          \\|/      \\|/           \\ | /         Stairs    < up, > down, on one",
    "         h-+-l    4-+-6     Left --+-- Right   Quit      Q, then y",
    "          /|\\      /|\\           / | \\         Help      ?     Look  x or ;",
    "         b j n    1 2 3       End Down PgDn    Messages  Ctrl-P, the last 50",
    "Run      Y K U H L B J N, or Shift and a move  Save      S, to go on later",
    "Map      @ you    . room floor    # corridor    < > staircases up and down",
    "         - | the border           blank: rock, or a cell not seen yet",
    "         Cells out of sight show what they held when last seen, without",
    "         their monsters. You see 8 cells round, nothing behind walls.",
    "         The last row: the depth, your turns, the monsters left, the seed.",
    "",
    "Monsters a digit, 0 to 9 or a to f: the sum of its traits",
    "           1  smart: takes the shortest path, remembers where it saw you",
    "           2  telepathic: always knows where you are",
    "           4  tunnelling: digs through rock, leaving a corridor",
    "           8  erratic: moves at random about half of the time",
    "         so 0 has none of them and f all four. Whoever steps onto a",
    "         character kills it, monsters each other too. One coming into view",
    "         is told, and keys typed ahead of it are dropped. Look tells its speed.",
};
// clang-format on

/* The help screen's last two rows name the colours, each word in its own,
 * when there are colours; a row break is a word of its own. */
static constexpr int HELP_COLOUR_ROW = SCREEN_HEIGHT - 2;

/* What a word of the colours' rows is drawn in: a look of the palette. */
enum word_look {
  WORD_PLAIN,
  WORD_PLAYER,
  WORD_STAIRS,
  WORD_MEMORY,  /* and says what memory looks like, not its text */
  WORD_MONSTER, /* plus a kind's smart, telepathic and tunnelling bits */
};

static void help_colours(const game_view_t *v)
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
  const palette_t &p = v->palette;
  int y = HELP_COLOUR_ROW;
  int x = 0;
  for (const word &w : WORDS) {
    if (!w.text) {
      y++;
      x = 0;
      continue;
    }
    const char *text = w.look == WORD_MEMORY ? p.memory_word : w.text;
    const int kind = w.look - WORD_MONSTER;
    const cell_look_t look = w.look == WORD_PLAYER   ? p.player
                             : w.look == WORD_STAIRS ? p.stairs
                             : w.look == WORD_MEMORY ? p.memory
                             : kind >= 0             ? p.monsters[kind]
                                                     : p.sight;
    const short pair = w.look == WORD_PLAYER   ? PAIR_PLAYER
                       : w.look == WORD_STAIRS ? PAIR_STAIRS
                       : w.look == WORD_MEMORY ? PAIR_MEMORY
                       : kind >= 0             ? static_cast<short>(PAIR_MONSTER + kind)
                                               : 0;
    put(v, y, x, text, attrs_of(look), pair_of(look, pair));
    x += static_cast<int>(strlen(text));
  }
}

void view_help(game_view_t *v)
{
  werase(stdscr);
  int y = 0;
  for (const char *line : HELP)
    put(v, y++, 0, line);
  if (v->looks && v->palette.colour)
    help_colours(v);
  wrefresh(stdscr);
  v->repaint = true;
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
  const position_t p = g->d.player_pos;
  uint32_t n = 0;
  for (int y = max(p.y - SIGHT_RADIUS, 0); y <= min(p.y + SIGHT_RADIUS, MAP_HEIGHT - 1); y++) {
    for (int x = max(p.x - SIGHT_RADIUS, 0); x <= min(p.x + SIGHT_RADIUS, MAP_WIDTH - 1); x++) {
      const character_t *c = g->d.characters[y][x];
      if (!g->d.pc_sight[y][x] || !c || c->player || n == size)
        continue;
      const int steps = max(abs(x - p.x), abs(y - p.y));
      uint32_t at = n++;
      for (; at > 0 && seen[at - 1].steps > steps; at--)
        seen[at] = seen[at - 1];
      seen[at] = {.m = c, .steps = steps};
    }
  }
  return n;
}

/* Where c stands from the player: "2 east, 1 north", "3 west". */
static void where_from_player(const game_t *g, const character_t *c, char *out, size_t size)
{
  const int dx = c->pos.x - g->d.player_pos.x;
  const int dy = c->pos.y - g->d.player_pos.y;
  char across[16] = "";
  char down[16] = "";
  if (dx != 0)
    snprintf(across, sizeof across, "%d %s", abs(dx), dx > 0 ? "east" : "west");
  if (dy != 0)
    snprintf(down, sizeof down, "%d %s", abs(dy), dy > 0 ? "south" : "north");
  snprintf(out, size, "%s%s%s", across, dx != 0 && dy != 0 ? ", " : "", down);
}

/* Puts text from row *y on, broken between words at the screen's edge,
 * each further row indented; *y moves past it. False, with nothing put,
 * when it would pass row last. */
static bool put_wrapped(const game_view_t *v, int *y, int last, const char *text)
{
  static constexpr int INDENT = 4;
  char rows[SCREEN_HEIGHT][SCREEN_WIDTH + 1];
  int used = 0;
  const char *p = text;
  while (*p != '\0') {
    const int room = SCREEN_WIDTH - (used == 0 ? 0 : INDENT);
    int len = static_cast<int>(strlen(p));
    if (len > room) {
      len = room;
      while (len > 0 && p[len] != ' ')
        len--;
      if (len == 0)
        len = room;
    }
    if (*y + used > last)
      return false;
    snprintf(rows[used], sizeof rows[used], "%*s%.*s", used == 0 ? 0 : INDENT, "", len, p);
    used++;
    p += len;
    while (*p == ' ')
      p++;
  }
  for (int i = 0; i < used; i++)
    put(v, (*y)++, 0, rows[i]);
  return true;
}

bool view_look(game_view_t *v, const game_t *g)
{
  static constexpr uint32_t SQUARE = (2 * SIGHT_RADIUS + 1) * (2 * SIGHT_RADIUS + 1);
  in_sight seen[SQUARE];
  const uint32_t count = monsters_in_sight(g, seen, SQUARE);
  if (count == 0) {
    view_note(v, "You see no monster.");
    return false;
  }
  werase(stdscr);
  int y = 1;
  uint32_t shown = 0;
  for (; shown < count; shown++) {
    const character_t *m = seen[shown].m;
    char words[MONSTER_WORDS_SIZE];
    char where[40];
    char line[2 * SCREEN_WIDTH];
    monster_describe(m, true, words, sizeof words);
    words[0] = static_cast<char>(toupper(static_cast<unsigned char>(words[0])));
    where_from_player(g, m, where, sizeof where);
    snprintf(line, sizeof line, "%s (%s): speed %d, %s.", words, where, m->speed,
             monster_pace(m->speed));
    if (!put_wrapped(v, &y, SCREEN_HEIGHT - 1, line))
      break;
  }
  char title[SCREEN_WIDTH + 1];
  if (shown == count)
    snprintf(title, sizeof title, "You see %u monster%s, nearest first. Any key goes back.", count,
             count == 1 ? "" : "s");
  else
    snprintf(title, sizeof title, "You see %u monsters, the nearest %u here. Any key goes back.",
             count, shown);
  put(v, 0, 0, title);
  wrefresh(stdscr);
  v->repaint = true;
  return true;
}

uint32_t view_history_start(const message_log_t *log)
{
  return log->count > HISTORY_ROWS ? log->count - HISTORY_ROWS : 0;
}

void view_history(game_view_t *v, const message_log_t *log, uint32_t first)
{
  werase(stdscr);
  const uint32_t shown = min(log->count - first, HISTORY_ROWS);
  char title[128]; /* room for any count; put cuts it to the row */
  if (log->count <= HISTORY_ROWS)
    snprintf(title, sizeof title, "Messages, newest last. Any key goes back.");
  else
    snprintf(title, sizeof title,
             "Messages %u-%u of %u, newest last. k/Up older, j/Down newer, other keys back.",
             first + 1, first + shown, log->count);
  put(v, 0, 0, title);
  for (uint32_t i = 0; i < shown; i++) {
    char line[SCREEN_WIDTH + 1];
    message_log_line(message_log_entry(log, first + i), line, sizeof line);
    put(v, static_cast<int>(i) + 1, 0, line);
  }
  wrefresh(stdscr);
  v->repaint = true;
}

bool view_history_page(const message_log_t *log, uint32_t *first, int key)
{
  const uint32_t last_page = view_history_start(log);
  /* Paging keys page only when there is more than a screen to show. */
  if (last_page == 0)
    return false;
  if (key == KEY_UP || key == 'k' || key == KEY_PPAGE) {
    *first = *first > HISTORY_ROWS ? *first - HISTORY_ROWS : 0;
    return true;
  }
  if (key == KEY_DOWN || key == 'j' || key == KEY_NPAGE) {
    *first = min(*first + HISTORY_ROWS, last_page);
    return true;
  }
  return false;
}
