/*
 * The player's words. Monsters are named by the rules' monster_describe
 * and monster_pace, so that a monster reads the same wherever it is told.
 */
#include "words.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "monster_reach.h"

void words_killer(const game_t *g, char *out, size_t size)
{
  monster_describe(g->events.pc_killer, true, out, size);
  out[0] = static_cast<char>(toupper(static_cast<unsigned char>(out[0])));
}

void words_death_line(const game_t *g, char *out)
{
  char killer[MONSTER_WORDS_SIZE];
  words_killer(g, killer, sizeof killer);
  const int32_t speed = g->events.pc_killer->speed;
  const char *pace = monster_pace(speed);
  char line[2 * MESSAGE_SIZE];
  snprintf(line, sizeof line, "%s kills you: speed %d, %s.", killer, speed, pace);
  if (strlen(line) >= MESSAGE_SIZE)
    snprintf(line, sizeof line, "%s kills you: %s.", killer, pace);
  snprintf(out, MESSAGE_SIZE, "%s", line);
}

/* "1 kill", "3 kills". */
static const char *plural(uint32_t n)
{
  return n == 1 ? "" : "s";
}

void words_summary(const game_t *g, char *out, size_t size)
{
  char how[SUMMARY_SIZE];
  if (g->state == GAME_LOST && g->events.pc_killer) {
    char killer[MONSTER_WORDS_SIZE];
    words_killer(g, killer, sizeof killer);
    snprintf(how, sizeof how, "%s (speed %d, %s) killed you", killer, g->events.pc_killer->speed,
             monster_pace(g->events.pc_killer->speed));
  } else {
    snprintf(how, sizeof how, "%s", g->state == GAME_WON ? "You won" : "You quit");
  }
  snprintf(out, size, "%s: %u kill%s in %u turn%s, at depth %u.", how, g->kills, plural(g->kills),
           g->player_turns, plural(g->player_turns), g->depth);
}

void words_score(bool given, bool kept, uint64_t points, uint64_t rank, uint64_t games, char *out,
                 size_t size)
{
  const unsigned long long p = points;
  if (!given)
    snprintf(out, size, "A replay keeps no score.");
  else if (!kept)
    snprintf(out, size, "Score %llu: it could not be kept.", p);
  else
    snprintf(out, size, "Score %llu: rank %llu of the %llu game%s kept.", p,
             static_cast<unsigned long long>(rank), static_cast<unsigned long long>(games),
             games == 1 ? "" : "s");
}

void words_wrap(const char *text, int width, char *out, size_t size)
{
  if (size == 0)
    return;
  size_t used = 0;
  int column = 0;
  for (const char *p = text; *p != '\0';) {
    const size_t spaces = strspn(p, " ");
    const char *word = p + spaces;
    const size_t length = strcspn(word, " ");
    if (length == 0)
      break;
    /* The word goes on this line, after its spaces, or first on the next. */
    const bool breaks = column > 0 && column + static_cast<int>(spaces + length) > width;
    const size_t before = breaks ? 1 : column == 0 ? 0 : spaces;
    if (used + before + length + 1 > size)
      break;
    if (breaks) {
      out[used++] = '\n';
      column = 0;
    } else {
      memset(out + used, ' ', before);
      used += before;
      column += static_cast<int>(before);
    }
    memcpy(out + used, word, length);
    used += length;
    column += static_cast<int>(length);
    p = word + length;
  }
  out[used] = '\0';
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

/* How many moves a monster makes before the player's next move. */
static const char *moves_words(uint32_t moves)
{
  static constexpr const char *WORDS[] = {"does not move before your next move",
                                          "moves once before your next move",
                                          "moves twice before your next move"};
  static_assert(sizeof WORDS / sizeof *WORDS == MONSTER_MOVES_MAX + 1, "words for every count");
  return WORDS[min(moves, static_cast<uint32_t>(MONSTER_MOVES_MAX))];
}

void words_look(const game_t *g, const character_t *m, char *out, size_t size)
{
  char words[MONSTER_WORDS_SIZE];
  char where[40];
  monster_describe(m, true, words, sizeof words);
  words[0] = static_cast<char>(toupper(static_cast<unsigned char>(words[0])));
  where_from_player(g, m, where, sizeof where);
  if (g->rules->foresight)
    snprintf(out, size, "%s (%s): speed %d, %s; %s.", words, where, m->speed,
             monster_pace(m->speed), moves_words(game_moves_before_next(g, m)));
  else
    snprintf(out, size, "%s (%s): speed %d, %s.", words, where, m->speed, monster_pace(m->speed));
}

bool words_heard(const game_t *g, char *out, size_t size)
{
  const character_t *heard[1];
  if (game_heard(g, heard, 1) == 0)
    return false;
  game_heard_words(g, out, size);
  return true;
}

bool words_few_left(const game_t *g, char *out, size_t size)
{
  const character_t *left[FEW_LEFT];
  if (game_few_left(g, left, FEW_LEFT) == 0)
    return false;
  game_few_left_words(g, out, size);
  return true;
}

void words_look_none(const game_t *g, char *out)
{
  snprintf(out, MESSAGE_SIZE, "%s", WORDS_NO_MONSTER);
  char more[2 * MESSAGE_SIZE];
  for (int i = 0; i < 2; i++) {
    const bool some =
        i == 0 ? words_heard(g, more, sizeof more) : words_few_left(g, more, sizeof more);
    const size_t used = strlen(out);
    if (some && used + 1 + strlen(more) < MESSAGE_SIZE)
      snprintf(out + used, MESSAGE_SIZE - used, " %s", more);
  }
}

void words_look_title(uint32_t count, uint32_t shown, char *out, size_t size)
{
  if (shown == count)
    snprintf(out, size, "You see %u monster%s, nearest first. Any key goes back.", count,
             plural(count));
  else
    snprintf(out, size, "You see %u monsters, the nearest %u here. Any key goes back.", count,
             shown);
}

void words_history_title(const message_log_t *log, uint32_t first, uint32_t shown, char *out,
                         size_t size)
{
  if (first == 0 && shown == log->count)
    snprintf(out, size, "Messages, newest last. Any key goes back.");
  else
    snprintf(out, size,
             "Messages %u-%u of %u, newest last. k/Up older, j/Down newer, other keys back.",
             first + 1, first + shown, log->count);
}

void words_cut(uint32_t keys, char *out, size_t size)
{
  snprintf(out, size, "The recording stops here, cut short after %u keys. Press a key.", keys);
}

void words_recording_stopped(int error, const char *shown, char *out, size_t size)
{
  snprintf(out, size, "Recording stopped: %s (%s).", strerror(error), shown);
}

// clang-format off
static const char *const HELP[HELP_LINES] = {
    "Qovarn: kill every monster on the level.                  Any key goes back.",
    "Step onto a monster to kill it. One that steps onto you kills you; monsters too.",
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
    "         so 0 has none of them and f all four. One coming into view, or",
    "         heard within 4 cells, is told; keys typed ahead are dropped. Look",
    "         tells speeds and moves; underlined: where one may step before you.",
};
// clang-format on

const char *words_help(int i)
{
  return HELP[i];
}
