/*
 * The state of a game in its saved game. Everything the state holds is
 * named once, in the tables and steps below, for both directions: the
 * writer lays each item out and the reader takes it back in the same
 * order. A new item of the rules' record is one row of COUNTS, or one
 * column of a character's line, or one step of each direction.
 *
 * The reader parses into a scratch record and hands on nothing until the
 * whole text has passed, as every reader of outside files here does; the
 * rules judge the records (game_resume_fault) before they are a game.
 */
#include "game_snapshot.h"

#include <array>
#include <charconv>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "recording.h"
#include "save_file.h"
#include "text_field.h"
#include "text_lines.h"

/* A seen cell's hardness, or this for a cell never seen. */
static constexpr char UNSEEN[] = "--";

/* The game's counts, one line each: "depth 3". No game takes more turns
 * than its keys can (a run or a long rest is a key of many turns); each
 * level after the first took one key. */
static_assert(uint64_t{RECORDING_KEYS_MAX} * RUN_TURNS_MAX <= UINT32_MAX, "the turns fit a count");
struct count_field {
  const char *name;
  uint32_t game_t::*member;
  uint32_t min;
  uint32_t max;
};
static constexpr count_field COUNTS[] = {
    {"depth", &game_t::depth, 1, RECORDING_KEYS_MAX + 1},
    {"turns", &game_t::player_turns, 0, RECORDING_KEYS_MAX * RUN_TURNS_MAX},
    {"kills", &game_t::kills, 0, RECORDING_KEYS_MAX * RUN_TURNS_MAX},
    {"levels", &game_t::levels, 1, RECORDING_KEYS_MAX + 1},
};

/* A character's line: its numbers in order, each within its limits. The
 * player's line has the first PLAYER_COLUMNS; the rest are a monster's,
 * whose data m is (the player's line passes a spare). */
struct column {
  const char *name;
  uint32_t min;
  uint32_t max;
  uint32_t (*get)(const character_t &c, const monster_t &m);
  void (*set)(character_t &c, monster_t &m, uint32_t v);
};
static constexpr uint32_t TURN_MAX = INT32_MAX;
static constexpr column COLUMNS[] = {
    {"column", 0, MAP_WIDTH - 1,
     [](const character_t &c, const monster_t &) -> uint32_t { return c.pos.x; },
     [](character_t &c, monster_t &, uint32_t v) { c.pos.x = static_cast<uint8_t>(v); }},
    {"row", 0, MAP_HEIGHT - 1,
     [](const character_t &c, const monster_t &) -> uint32_t { return c.pos.y; },
     [](character_t &c, monster_t &, uint32_t v) { c.pos.y = static_cast<uint8_t>(v); }},
    {"next turn", 0, TURN_MAX,
     [](const character_t &c, const monster_t &) { return static_cast<uint32_t>(c.next_turn); },
     [](character_t &c, monster_t &, uint32_t v) { c.next_turn = static_cast<int32_t>(v); }},
    {"kind", 0, NPC_SMART | NPC_TELE | NPC_TUNNEL | NPC_ERRATIC,
     [](const character_t &, const monster_t &m) { return m.characteristics; },
     [](character_t &, monster_t &m, uint32_t v) { m.characteristics = v; }},
    {"speed", MONSTER_SPEED_MIN, MONSTER_SPEED_MAX,
     [](const character_t &c, const monster_t &) { return static_cast<uint32_t>(c.speed); },
     [](character_t &c, monster_t &, uint32_t v) { c.speed = static_cast<int32_t>(v); }},
    {"alive flag", 0, 1,
     [](const character_t &c, const monster_t &) { return static_cast<uint32_t>(c.alive); },
     [](character_t &c, monster_t &, uint32_t v) { c.alive = static_cast<int32_t>(v); }},
    {"seen column", 0, MAP_WIDTH - 1,
     [](const character_t &, const monster_t &m) -> uint32_t { return m.last_seen.x; },
     [](character_t &, monster_t &m, uint32_t v) { m.last_seen.x = static_cast<uint8_t>(v); }},
    {"seen row", 0, MAP_HEIGHT - 1,
     [](const character_t &, const monster_t &m) -> uint32_t { return m.last_seen.y; },
     [](character_t &, monster_t &m, uint32_t v) { m.last_seen.y = static_cast<uint8_t>(v); }},
};
static constexpr size_t PLAYER_COLUMNS = 3;
static constexpr size_t MONSTER_COLUMNS = std::size(COLUMNS);

/* Printable text, as every message is: no byte that would steer the
 * terminal. */
static bool is_message_text(const char *text)
{
  for (const char *p = text; *p; p++) {
    if (*p < ' ' || *p > '~')
      return false;
  }
  return strlen(text) < MESSAGE_SIZE;
}

/* ---- writing ---- */

static void write_character(FILE *f, const char *name, const character_t &c, const monster_t &m,
                            size_t columns)
{
  /* The line whole, then out: a game lays its state out before every key,
   * with a line for each of up to MAX_MONSTERS monsters. */
  char line[TEXT_LINE_SIZE];
  char *end = line + snprintf(line, sizeof line, "%s", name);
  for (size_t i = 0; i < columns; i++) {
    *end++ = ' ';
    end = std::to_chars(end, line + sizeof line - 1, COLUMNS[i].get(c, m)).ptr;
  }
  *end++ = '\n';
  fwrite(line, 1, static_cast<size_t>(end - line), f);
}

static bool write_level(FILE *f, const dungeon_t *d)
{
  char *bytes = nullptr;
  size_t len = 0;
  FILE *mem = open_memstream(&bytes, &len);
  bool laid_out = mem && write_dungeon(mem, d);
  if (mem && fclose(mem) != 0)
    laid_out = false;
  if (laid_out) {
    fprintf(f, "current-level %zu\n", len);
    hex_lines_write(f, reinterpret_cast<const uint8_t *>(bytes), len);
  }
  free(bytes);
  return laid_out;
}

static void write_memory(FILE *f, const map_memory_t *m)
{
  static constexpr char HEX[] = "0123456789abcdef";
  fputs("memory\n", f);
  /* A row at a time: a game lays its state out before every key. */
  char row[2 * MAP_WIDTH + 1];
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      const uint8_t h = m->d.hardness[y][x];
      row[2 * x] = m->seen[y][x] ? HEX[h >> 4] : UNSEEN[0];
      row[2 * x + 1] = m->seen[y][x] ? HEX[h & 0xf] : UNSEEN[1];
    }
    row[2 * MAP_WIDTH] = '\n';
    fwrite(row, 1, sizeof row, f);
  }
}

bool game_snapshot_write(FILE *f, const game_t *g, const map_memory_t *m, const message_log_t *log,
                         const char *message, bool unknown_key)
{
  fprintf(f, "rules %" PRIu32 "\n", g->rules->number);
  fputs("random ", f);
  for (int32_t word : g->random.words)
    fprintf(f, "%08" PRIx32, static_cast<uint32_t>(word));
  fputc('\n', f);
  for (const count_field &c : COUNTS)
    fprintf(f, "%s %" PRIu32 "\n", c.name, g->*c.member);
  fprintf(f, "hint %s\nmessage %s\n", unknown_key ? "yes" : "no", message);
  if (!write_level(f, &g->d))
    return false;
  const monster_t spare = {};
  write_character(f, "player", g->pc, spare, PLAYER_COLUMNS);
  fprintf(f, "monsters %" PRIu32 "\n", g->monster_count);
  for (uint32_t i = 0; i < g->monster_count; i++)
    write_character(f, "monster", g->monsters[i], g->monster_data[i], MONSTER_COLUMNS);
  write_memory(f, m);
  fprintf(f, "messages %" PRIu32 "\n", log->count);
  for (uint32_t i = 0; i < log->count; i++) {
    const message_entry_t *e = message_log_entry(log, i);
    fprintf(f, "%" PRIu32 " %s\n", e->repeats, e->text);
  }
  return !ferror(f);
}

/* ---- reading ---- */

/* The text after "name " on the reader's next line, or null. */
static const char *value_of(line_reader_t *rd, const char *name)
{
  const size_t len = strlen(name);
  if (!line_next(rd) || strncmp(rd->line, name, len) != 0 || rd->line[len] != ' ')
    return nullptr;
  return rd->line + len + 1;
}

static bool read_count(line_reader_t *rd, const char *name, uint32_t min, uint32_t max,
                       uint32_t *value)
{
  return line_next(rd) && labelled_number_read(rd->line, name, min, max, value);
}

static const char *read_random(line_reader_t *rd, random_state_t *r)
{
  const char *text = value_of(rd, "random");
  if (!text || strlen(text) != 8 * RANDOM_STATE_WORDS)
    return "expected \"random\" and the generator's 32 words";
  for (int32_t &word : r->words) {
    uint32_t value = 0;
    for (int i = 0; i < 8; i++) {
      const int digit = hex_digit_value(*text++);
      if (digit < 0)
        return "expected \"random\" and the generator's 32 words";
      value = value << 4 | static_cast<uint32_t>(digit);
    }
    word = static_cast<int32_t>(value);
  }
  return random_state_goes_on(r) ? nullptr : "the random generator's state is damaged";
}

static const char *read_counts(line_reader_t *rd, game_t *g)
{
  for (const count_field &c : COUNTS) {
    if (!read_count(rd, c.name, c.min, c.max, &(g->*c.member)))
      return c.name; /* read_state words it */
  }
  return nullptr;
}

/* The message line: printable, and no longer than the screen's row. */
static const char *read_message(line_reader_t *rd, game_snapshot_t *st)
{
  if (!line_next(rd) || (strcmp(rd->line, "hint yes") != 0 && strcmp(rd->line, "hint no") != 0))
    return "expected \"hint yes\" or \"hint no\"";
  st->unknown_key = strcmp(rd->line, "hint yes") == 0;
  const char *text = value_of(rd, "message");
  if (!text || !is_message_text(text))
    return "expected \"message\" and at most 80 printable bytes";
  snprintf(st->message, sizeof st->message, "%s", text);
  return nullptr;
}

/* The level as it is now: it parses, and lays out as the bytes it came
 * from, so its size and header are the true ones. */
static const char *read_level(line_reader_t *rd, dungeon_t *d)
{
  uint32_t size = 0;
  if (!read_count(rd, "current-level", SAVE_FILE_FIXED_SIZE, SAVE_FILE_MAX_SIZE, &size))
    return "expected \"current-level N\" of 1708 to 525988 bytes";
  uint8_t *bytes = static_cast<uint8_t *>(malloc(size));
  if (!bytes)
    return "out of memory for the level";
  const char *why = hex_lines_read(rd, bytes, size) ? parse_dungeon(bytes, size, d)
                                                    : "expected a line of the level";
  char *again = nullptr;
  size_t again_size = 0;
  FILE *mem = why ? nullptr : open_memstream(&again, &again_size);
  if (!why) {
    const bool laid_out = mem && write_dungeon(mem, d);
    if (mem)
      fclose(mem);
    if (!laid_out)
      why = "out of memory for the level";
    else if (again_size != size || memcmp(again, bytes, size) != 0)
      why = "the level's bytes are not as a level is written";
  }
  free(again);
  free(bytes);
  return why;
}

/* A character's line of columns numbers; the line is rd's. Null, or what
 * is wrong with it: the first number out of its limits, else its shape. */
static const char *read_character(line_reader_t *rd, const char *name, character_t *c, monster_t *m,
                                  size_t columns)
{
  static char why[96];
  snprintf(why, sizeof why, "expected \"%s\" and its %zu numbers", name, columns);
  const char *text = value_of(rd, name);
  if (!text)
    return why;
  char copy[TEXT_LINE_SIZE];
  snprintf(copy, sizeof copy, "%s", text);
  char *field = copy;
  for (size_t i = 0; i < columns; i++) {
    char *space = strchr(field, ' ');
    if ((space != nullptr) != (i + 1 < columns))
      return why;
    if (space)
      *space = '\0';
    uint32_t v = 0;
    if (!number_read(field, COLUMNS[i].min, COLUMNS[i].max, &v)) {
      snprintf(why, sizeof why, "expected the %s's %s, %" PRIu32 " to %" PRIu32, name,
               COLUMNS[i].name, COLUMNS[i].min, COLUMNS[i].max);
      return why;
    }
    COLUMNS[i].set(*c, *m, v);
    field = space ? space + 1 : field;
  }
  return nullptr;
}

/* The records of the monsters, room for capacity, and count of them. */
static const char *read_characters(line_reader_t *rd, game_t *g, uint32_t capacity)
{
  monster_t spare = {};
  if (const char *why = read_character(rd, "player", &g->pc, &spare, PLAYER_COLUMNS))
    return why;
  g->monsters = static_cast<character_t *>(calloc(max(capacity, 1u), sizeof *g->monsters));
  g->monster_data = static_cast<monster_t *>(calloc(max(capacity, 1u), sizeof *g->monster_data));
  if (!g->monsters || !g->monster_data)
    return "out of memory for the monsters";
  g->monster_capacity = capacity;
  g->monsters_wanted = capacity;
  if (!read_count(rd, "monsters", 1, capacity, &g->monster_count))
    return "expected \"monsters N\", 1 to the monsters its game places";
  for (uint32_t i = 0; i < g->monster_count; i++) {
    if (const char *why =
            read_character(rd, "monster", &g->monsters[i], &g->monster_data[i], MONSTER_COLUMNS))
      return why;
  }
  return nullptr;
}

/* The player's memory: a seen cell remembers rock at least as hard as it
 * is now, since rock is only ever dug away. */
static const char *read_memory(line_reader_t *rd, map_memory_t *m, const dungeon_t *level)
{
  map_memory_init(m);
  if (!line_next(rd) || strcmp(rd->line, "memory") != 0)
    return "expected \"memory\"";
  for (int y = 0; y < MAP_HEIGHT; y++) {
    if (!line_next(rd) || strlen(rd->line) != 2 * MAP_WIDTH)
      return "expected a row of the memory: 80 cells of two characters";
    for (int x = 0; x < MAP_WIDTH; x++) {
      const char *cell = rd->line + 2 * x;
      if (cell[0] == UNSEEN[0] && cell[1] == UNSEEN[1])
        continue;
      const int hardness = hex_byte_value(cell);
      if (hardness < 0)
        return "expected a row of the memory: 80 cells of two characters";
      m->seen[y][x] = 1;
      m->d.hardness[y][x] = static_cast<uint8_t>(hardness);
      if (m->d.hardness[y][x] < level->hardness[y][x])
        return "the memory holds a cell softer than it is";
    }
  }
  return nullptr;
}

static const char *read_log(line_reader_t *rd, message_log_t *log)
{
  if (!read_count(rd, "messages", 0, MESSAGE_LOG_SIZE, &log->count))
    return "expected \"messages N\" of 0 to 50";
  for (uint32_t i = 0; i < log->count; i++) {
    message_entry_t &e = log->entries[i];
    const char *why = "expected a message: how often, and its text";
    if (!line_next(rd))
      return why;
    char *space = strchr(rd->line, ' ');
    if (!space)
      return why;
    *space = '\0';
    const char *text = space + 1;
    if (!number_read(rd->line, 1, UINT32_MAX, &e.repeats) || text[0] == '\0' ||
        !is_message_text(text))
      return why;
    snprintf(e.text, sizeof e.text, "%s", text);
    if (i > 0 && strcmp(e.text, log->entries[i - 1].text) == 0)
      return "a message repeats the one before it";
  }
  return nullptr;
}

static const char *read_state(line_reader_t *rd, uint32_t monsters, const dungeon_t *first,
                              game_snapshot_t *st)
{
  game_t *g = &st->game;
  uint32_t rules = 0;
  if (!read_count(rd, "rules", 1, UINT32_MAX, &rules))
    return "expected \"rules N\"";
  if (!(g->rules = rules_version_find(rules)))
    return "its rules are not ones this qovarn knows";
  const char *why = read_random(rd, &g->random);
  if (why)
    return why;
  if (const char *name = read_counts(rd, g)) {
    static char expected[64];
    snprintf(expected, sizeof expected, "expected \"%s N\" within its limits", name);
    return expected;
  }
  if ((why = read_message(rd, st)) || (why = read_level(rd, &g->d)) ||
      (why = read_characters(rd, g, min(monsters, static_cast<uint32_t>(MAX_MONSTERS)))) ||
      (why = read_memory(rd, &st->memory, &g->d)) || (why = read_log(rd, &st->log)))
    return why;
  if (getc(rd->f) != EOF) {
    rd->line_no++;
    return "more follows the state's last message";
  }
  rd->line_no = 0;
  return game_resume_fault(g, first);
}

const char *game_snapshot_read(const char *text, size_t size, uint32_t seed, uint32_t monsters,
                               const dungeon_t *first, game_snapshot_t *st, uint32_t *line)
{
  memset(st, 0, sizeof *st);
  *line = 0;
  if (size == 0)
    return "the state is empty";
  st->game.seed = seed;
  FILE *f = fmemopen(const_cast<char *>(text), size, "r");
  if (!f)
    return "out of memory for the state";
  line_reader_t rd = {.f = f, .line_no = 0, .line = {}};
  const char *why = read_state(&rd, monsters, first, st);
  fclose(f);
  if (why) {
    *line = rd.line_no;
    game_snapshot_free(st);
  }
  return why;
}

bool game_snapshot_take(game_snapshot_t *st, game_t *g, map_memory_t *m, message_log_t *log,
                        char *message, bool *unknown_key)
{
  *g = st->game;
  game_resume(g);
  map_memory_init(m);
  memcpy(m->seen, st->memory.seen, sizeof m->seen);
  memcpy(m->d.hardness, st->memory.d.hardness, sizeof m->d.hardness);
  *log = st->log;
  memcpy(message, st->message, sizeof st->message);
  *unknown_key = st->unknown_key;
  *st = {};
  return map_memory_restore(m, &g->d);
}

void game_snapshot_free(game_snapshot_t *st)
{
  free_dungeon(&st->game.d);
  free(st->game.monsters);
  free(st->game.monster_data);
  *st = {};
}
