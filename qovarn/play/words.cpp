/*
 * The player's words. A monster is named by monster_describe and
 * monster_pace wherever it is told, so that it reads the same on the
 * message line, the look screen and in the summary.
 */
#include "words.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "monster_reach.h"

/* What the player stands on, said since the player's symbol hides it;
 * null for plain floor. */
static const char *underfoot_words(uint32_t stairs)
{
  if (stairs & STAIR_UP)
    return "A staircase leads up here: < to climb.";
  if (stairs & STAIR_DOWN)
    return "A staircase leads down here: > to descend.";
  return nullptr;
}

/* The monsters a message has named so far, in order, so that two of one
 * symbol can be told apart. A message names at most four: the player's
 * killer, the player's victim, a killer and its victim. */
struct named_monsters {
  std::array<const character_t *, 4> who;
  size_t count;
};

/* Words for monster m: "monster 2" for the first monster 2 the message
 * names, "another monster 2" for the second, and so on; the same monster
 * named again keeps its words. */
static void monster_words(named_monsters *n, const character_t *m, bool capital, char *out,
                          size_t size)
{
  static constexpr std::array<const char *, 4> ORDINAL = {"", "another ", "a third ", "a fourth "};
  size_t before = 0;
  size_t i = 0;
  for (; i < n->count && n->who[i] != m; i++)
    before += n->who[i]->symbol == m->symbol;
  if (i == n->count)
    n->who[n->count++] = m;
  snprintf(out, size, "%smonster %c", ORDINAL[before], m->symbol);
  if (capital)
    out[0] = static_cast<char>(toupper(static_cast<unsigned char>(out[0])));
}

const char *game_kind_words(uint32_t kind, char *out, size_t size)
{
  static constexpr std::array<const char *, 4> TRAITS = {"smart", "telepathic", "tunnelling",
                                                         "erratic"};
  static_assert(NPC_SMART == 1 && NPC_TELE == 2 && NPC_TUNNEL == 4 && NPC_ERRATIC == 8,
                "the traits' words run in the order of their bits");
  size_t used = 0;
  out[0] = '\0';
  for (size_t bit = 0; bit < TRAITS.size(); bit++) {
    if ((kind & (1u << bit)) && used < size)
      used += static_cast<size_t>(
          snprintf(out + used, size - used, "%s%s", used > 0 ? " " : "", TRAITS[bit]));
  }
  return out;
}

/* traits and who as one name, "a" or "an" before them as the first word
 * asks: "a smart telepathic monster 3", "an erratic monster 8". */
static void with_traits(const char *traits, const char *who, char *out, size_t size)
{
  const char *first = traits[0] ? traits : who;
  const bool vowel = strchr("aeiou", first[0]) != nullptr;
  snprintf(out, size, "%s %s%s%s", vowel ? "an" : "a", traits, traits[0] ? " " : "", who);
}

/* "A smart telepathic monster 3", "An erratic monster 8", "A monster 0":
 * the monster named as monster_words names it, with its traits. */
static void monster_with_traits(named_monsters *n, const character_t *m, char *out, size_t size)
{
  char traits[40]; /* all four, 35 bytes */
  char who[24];    /* "a fourth monster f", 18 */
  game_kind_words(m->monster->characteristics, traits, sizeof traits);
  monster_words(n, m, false, who, sizeof who);
  with_traits(traits, who, out, size);
  out[0] = static_cast<char>(toupper(static_cast<unsigned char>(out[0])));
}

void monster_describe(const character_t *m, bool article, char *out, size_t size)
{
  char traits[40]; /* all four, 35 bytes */
  char who[16];    /* "monster f" */
  game_kind_words(m->monster->characteristics, traits, sizeof traits);
  snprintf(who, sizeof who, "monster %c", m->symbol);
  if (article)
    with_traits(traits, who, out, size);
  else
    snprintf(out, size, "%s%s%s", traits, traits[0] ? " " : "", who);
}

const char *monster_pace(int32_t speed)
{
  if (speed >= 2 * PC_SPEED)
    return "twice as fast as you";
  if (2 * speed <= PC_SPEED)
    return "half as fast as you";
  if (speed == PC_SPEED)
    return "as fast as you";
  return speed > PC_SPEED ? "faster than you" : "slower than you";
}

/* Appends sentence to line (MESSAGE_SIZE bytes) when it fits whole. */
static bool add_sentence(char *line, const char *sentence)
{
  const size_t used = strlen(line);
  const size_t gap = used > 0 ? 1 : 0;
  const size_t len = strlen(sentence);
  if (used + gap + len >= MESSAGE_SIZE)
    return false;
  if (gap)
    line[used] = ' ';
  memcpy(line + used + gap, sentence, len + 1);
  return true;
}

/* The message line from the events of the last command. */
static void tell_events(const game_t *g, char *out)
{
  const game_events_t &e = g->events;
  named_monsters named = {};
  char line[MESSAGE_SIZE] = "";
  char sentence[2 * MESSAGE_SIZE]; /* room for the longest, which add_sentence may refuse */
  char who[MESSAGE_SIZE];          /* room for a monster with all its traits */
  char whom[32];
  /* The last sentence about a kill ends with how many are left, while
   * there is a player to care. */
  char end[32];
  snprintf(end, sizeof end, e.pc_killer ? "." : "; %u left.", g->monsters_alive);
  if (e.pc_killer) {
    monster_words(&named, e.pc_killer, true, who, sizeof who);
    snprintf(sentence, sizeof sentence, "%s kills you.", who);
    add_sentence(line, sentence);
  }
  if (e.pc_victim) {
    monster_words(&named, e.pc_victim, false, whom, sizeof whom);
    snprintf(sentence, sizeof sentence, "You kill %s%s", whom, e.monster_kills ? "." : end);
    add_sentence(line, sentence);
  }
  if (e.monster_kills == 1) {
    monster_words(&named, e.killer, true, who, sizeof who);
    monster_words(&named, e.victim, false, whom, sizeof whom);
    snprintf(sentence, sizeof sentence, "%s kills %s%s", who, whom, end);
    if (!add_sentence(line, sentence)) {
      snprintf(sentence, sizeof sentence, "A monster fell%s", end);
      add_sentence(line, sentence);
    }
  } else if (e.monster_kills > 1) {
    snprintf(sentence, sizeof sentence, "%u monsters fell%s", e.monster_kills, end);
    add_sentence(line, sentence);
  }
  if (e.sighted && !e.pc_killer) {
    if (e.sightings == 1) {
      monster_with_traits(&named, e.sighted, who, sizeof who);
      snprintf(sentence, sizeof sentence, "%s comes into view.", who);
    } else {
      snprintf(sentence, sizeof sentence, "%u monsters come into view.", e.sightings);
    }
    add_sentence(line, sentence);
  }
  if (const char *note = underfoot_words(e.underfoot))
    add_sentence(line, note);
  memcpy(out, line, sizeof line);
}

/* The news of the rules that hear and guide, after the command's own
 * message: what is heard, the monsters left when they became few, a long
 * rest that ran out. */
static void tell_news(const game_t *g, char *line)
{
  const game_events_t &e = g->events;
  char sentence[2 * MESSAGE_SIZE];
  if (e.hearings > 0) {
    game_heard_words(g, sentence, sizeof sentence);
    add_sentence(line, sentence);
  }
  if (e.few_left) {
    game_few_left_words(g, sentence, sizeof sentence);
    add_sentence(line, sentence);
  }
  if (e.rested_out) {
    snprintf(sentence, sizeof sentence, "You rested %d turns; nothing came.", RUN_TURNS_MAX);
    add_sentence(line, sentence);
  }
}

/* A level's first message. The first rules only name the monsters left
 * to kill; later ones the depth too, and a staircase the player arrives
 * on, which the greeting would otherwise hide. */
static void greeting(const game_t *g, char *out)
{
  const uint32_t n = g->monsters_alive;
  if (!g->rules->level_news) {
    snprintf(out, MESSAGE_SIZE,
             "Kill the %u monster%s! Move hjklyubn/arrows, rest ., stairs < >, quit Q.", n,
             n == 1 ? "" : "s");
    return;
  }
  const command_t by = g->events.arrived_by;
  /* Short enough to leave room for the staircase underfoot. */
  const char *came = by == COMMAND_DOWNSTAIRS ? "Down" : by == COMMAND_UPSTAIRS ? "Up" : nullptr;
  if (came && n == 0)
    snprintf(out, MESSAGE_SIZE, "%s to depth %u, which holds no monster.", came, g->depth);
  else if (came)
    snprintf(out, MESSAGE_SIZE, "%s to depth %u: %u monster%s to kill.", came, g->depth, n,
             n == 1 ? "" : "s");
  else if (n == 0)
    snprintf(out, MESSAGE_SIZE, "Depth %u holds no monster.", g->depth);
  else
    snprintf(out, MESSAGE_SIZE, "Depth %u: kill the %u monster%s.", g->depth, n, n == 1 ? "" : "s");
  const char *note = underfoot_words(stairs_on(&g->d, g->pc.pos.y, g->pc.pos.x));
  add_sentence(out, note ? note : "Move hjklyubn, run HJKLYUBN, help ?.");
}

void words_turn(const game_t *g, char *out)
{
  const game_events_t &e = g->events;
  if (e.new_level)
    greeting(g, out);
  else if (e.blocked)
    snprintf(out, MESSAGE_SIZE, "Rock blocks the way.");
  else if (e.missing_stairs)
    snprintf(out, MESSAGE_SIZE, "There is no staircase %s here.",
             e.missing_stairs == STAIR_UP ? "up" : "down");
  else
    tell_events(g, out);
  /* The news, while the game goes on. */
  if (g->state == GAME_PLAYING)
    tell_news(g, out);
}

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
