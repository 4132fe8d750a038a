/*
 * The play layer's steps, drawn as they were composed, each by the curses
 * call that makes the same cells: the play layer's screen and the
 * terminal's are then one and the same, cell for cell.
 */
#include "terminal_play.h"

#include <cstdlib>

#include "display_result.h"
#include "draw_dungeon.h"
#include "key_codes.h"
#include "keyboard.h"
#include "progress.h"
#include "terminal.h"

#include <curses.h> /* last: its macros break headers included after it */

static_assert(PLAY_ROWS == SCREEN_HEIGHT && PLAY_COLUMNS == SCREEN_WIDTH,
              "the play layer composes the game's screen");
static_assert(KEY_CODE_DOWN == KEY_DOWN && KEY_CODE_UP == KEY_UP && KEY_CODE_RIGHT == KEY_RIGHT &&
                  KEY_CODE_NPAGE == KEY_NPAGE && KEY_CODE_PPAGE == KEY_PPAGE &&
                  KEY_CODE_RESIZE == KEY_RESIZE,
              "the play layer's key codes are curses'");
static_assert(PLAY_NO_KEY == ERR, "a wait that found no key hands in ERR");

bool colour_allowed(void)
{
  const char *no_colour = getenv("NO_COLOR");
  return !no_colour || no_colour[0] == '\0';
}

static bool screen_has_colour(void)
{
  return has_colors() && start_color() != ERR && COLORS >= 8 && COLOR_PAIRS > PLAY_PAIRS;
}

void terminal_play_looks(play_t *p, bool colour, background_t bg)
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
  play_set_looks(p, bg, colours, (termattrs() & A_DIM) != 0, background);
  /* The player's, the staircases' and memory's pairs, then the monsters'. */
  static constexpr int ORDER[] = {PLAY_PAIR_PLAYER, PLAY_PAIR_STAIRS, PLAY_PAIR_MEMORY};
  for (const int pair : ORDER) {
    if (p->view.pairs[pair].set)
      init_pair(static_cast<short>(pair), p->view.pairs[pair].fg, p->view.pairs[pair].bg);
  }
  for (int pair = PLAY_PAIR_MONSTER; pair < PLAY_PAIR_MONSTER + 8; pair++) {
    if (p->view.pairs[pair].set)
      init_pair(static_cast<short>(pair), p->view.pairs[pair].fg, p->view.pairs[pair].bg);
  }
}

static attr_t attrs_of(uint8_t attrs)
{
  return ((attrs & CELL_BOLD) ? A_BOLD : A_NORMAL) | ((attrs & CELL_DIM) ? A_DIM : A_NORMAL) |
         ((attrs & CELL_REVERSE) ? A_REVERSE : A_NORMAL) |
         ((attrs & CELL_UNDERLINE) ? A_UNDERLINE : A_NORMAL);
}

/* Draws one step onto the level d; true when it was an end screen, which
 * has waited for its key. */
static bool draw_one(const draw_list_t *l, const draw_step_t &s, dungeon_t *d, bool colour)
{
  const char *text = l->text + s.text;
  switch (s.kind) {
  case DRAW_CLEAR:
    werase(stdscr);
    break;
  case DRAW_LEVEL:
    draw_dungeon(d);
    break;
  case DRAW_CELL:
    draw_position(d, s.column, s.row - 1);
    break;
  case DRAW_LOOK:
    mvwchgat(stdscr, s.row, s.column, 1, attrs_of(s.attrs), s.pair, nullptr);
    break;
  case DRAW_MESSAGE:
    display_message(const_cast<char *>(text));
    break;
  case DRAW_CLEAR_ROW:
    wmove(stdscr, s.row, 0);
    wclrtoeol(stdscr);
    break;
  case DRAW_TEXT:
    if (colour)
      wattr_set(stdscr, attrs_of(s.attrs), s.pair, nullptr);
    mvwaddnstr(stdscr, s.row, s.column, text, SCREEN_WIDTH - s.column);
    if (colour)
      wattr_set(stdscr, A_NORMAL, 0, nullptr);
    break;
  case DRAW_WIN:
    display_win();
    return true;
  case DRAW_LOSE:
    display_lose();
    return true;
  case DRAW_REFRESH:
    refresh_screen();
    break;
  }
  return false;
}

/* Draws what p drew; true when that ended on an end screen. */
static bool draw_taken(play_t *p)
{
  const draw_list_t *l = play_take_draws(p);
  dungeon_t *d = p->view.reveal ? &p->game.d : &p->view.memory.d;
  const bool colour = p->view.looks && p->view.palette.colour;
  bool ended = false;
  for (uint32_t i = 0; i < l->count; i++)
    ended = draw_one(l, l->steps[i], d, colour) || ended;
  return ended;
}

void terminal_play_draw(play_t *p)
{
  draw_taken(p);
}

/* The end screen has had its key: shown again after a resize ended its
 * wait, as a key would. */
static void end_screen_taken(play_t *p)
{
  for (;;) {
    const unsigned resizes = terminal_resizes();
    if (!draw_taken(p) || terminal_resizes() == resizes)
      return;
    if (!keyboard_screen_fits() && keyboard_wait_until_fits() != 0)
      return;
    keyboard_repaint();
    play_show_end(p);
  }
}

/* What a step asks of the terminal, once drawn. */
static bool step_drawn(play_t *p, play_step_t step)
{
  if (step == PLAY_NO_MEMORY)
    return false;
  /* Dropped before the screen that shows why, so that every key typed
   * once it is shown counts. */
  if (step == PLAY_DROP_TYPED)
    flushinp();
  if (p->mode == PLAY_END) {
    end_screen_taken(p);
    play_key(p, PLAY_NO_KEY, progress_clock_ms());
  } else {
    draw_taken(p);
  }
  return true;
}

bool terminal_play_start(play_t *p)
{
  play_keep_draws(p);
  return step_drawn(p, play_show(p));
}

terminal_play_event_t terminal_play_run(play_t *p, bool *stop)
{
  *stop = false;
  while (p->mode != PLAY_FINISHED) {
    play_step_t step;
    if (p->mode == PLAY_GAME) {
      const int key = terminal_stopping_signal() != 0 ? ERR : keyboard_typed_key(-1);
      if (key == ERR) {
        *stop = true;
        return TERMINAL_PLAY_SAVE;
      }
      step = play_key(p, key, progress_clock_ms());
    } else {
      const int wait = play_wait_ms(p, progress_clock_ms());
      const int key = keyboard_typed_key(wait);
      const int64_t now = progress_clock_ms();
      step = key == ERR && wait >= 0 ? play_time(p, now) : play_key(p, key, now);
    }
    if (step == PLAY_SAVE)
      return TERMINAL_PLAY_SAVE;
    /* A signal during a key, or while a screen of its own was shown, and
     * the game played goes on: its save comes first, before anything more
     * is drawn, which a terminal that takes no output could hold up. */
    if (!p->replay && terminal_stopping_signal() != 0 && p->game.state == GAME_PLAYING) {
      *stop = true;
      return TERMINAL_PLAY_SAVE;
    }
    if (!step_drawn(p, step))
      return TERMINAL_PLAY_NO_MEMORY;
    if (step == PLAY_OVER)
      return TERMINAL_PLAY_OVER;
  }
  return TERMINAL_PLAY_DONE;
}
