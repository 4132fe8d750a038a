/*
 * The escape sequences that terminals send for the game's keys, so that
 * they mean the same whatever the terminal type says, and the reading of a
 * sequence whole, so that one no key stands for is dropped rather than
 * read as the keys of its characters.
 */
#include "key_sequences.h"

#include <cstring>
#include <string>

#include <curses.h>

struct sequence_binding {
  const char *sequence;
  int key;
};

// clang-format off
static constexpr sequence_binding SEQUENCES[] = {
    /* The arrows, in normal and in application mode: every terminal. */
    {"\033[A", KEY_UP}, {"\033[B", KEY_DOWN}, {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP}, {"\033OB", KEY_DOWN}, {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},
    /* Home and End: xterm's two forms; tmux's, screen's and the Linux
     * console's (some terminal types call these two Find and Select); rxvt's. */
    {"\033[H", KEY_HOME}, {"\033OH", KEY_HOME}, {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME},
    {"\033[F", KEY_END}, {"\033OF", KEY_END}, {"\033[4~", KEY_END}, {"\033[8~", KEY_END},
    {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    /* The keypad's 5 with Num Lock off: xterm's two forms, the Linux console's. */
    {"\033[E", KEY_B2}, {"\033OE", KEY_B2}, {"\033[G", KEY_B2},
    /* The keypad's digits in application mode, 7 8 9, 4 5 6, 1 2 3. */
    {"\033Ow", KEY_A1}, {"\033Ox", KEY_UP}, {"\033Oy", KEY_A3},
    {"\033Ot", KEY_LEFT}, {"\033Ou", KEY_B2}, {"\033Ov", KEY_RIGHT},
    {"\033Oq", KEY_C1}, {"\033Or", KEY_DOWN}, {"\033Os", KEY_C3},
    /* Shift with the arrows, Home, End and the pages, for runs: xterm's
     * (and tmux's), then rxvt's. */
    {"\033[1;2A", KEY_SR}, {"\033[1;2B", KEY_SF}, {"\033[1;2C", KEY_SRIGHT},
    {"\033[1;2D", KEY_SLEFT}, {"\033[1;2H", KEY_SHOME}, {"\033[1;2F", KEY_SEND},
    {"\033[5;2~", KEY_SPREVIOUS}, {"\033[6;2~", KEY_SNEXT},
    {"\033[a", KEY_SR}, {"\033[b", KEY_SF}, {"\033[c", KEY_SRIGHT}, {"\033[d", KEY_SLEFT},
    {"\033[7$", KEY_SHOME}, {"\033[8$", KEY_SEND}, {"\033[5$", KEY_SPREVIOUS},
    {"\033[6$", KEY_SNEXT},
    /* How a mouse report begins, which some terminal types bind to a key
     * of their own and leave the rest of the report to be read as keys:
     * none, so that the report is read whole and dropped. */
    {"\033[<", 0},
};
// clang-format on

static_assert(
    [] {
      for (const sequence_binding &b : SEQUENCES) {
        if (std::char_traits<char>::length(b.sequence) >= ESCAPE_KEPT)
          return false;
      }
      return true;
    }(),
    "every known sequence is kept whole");

static_assert(ESCAPE_KEY == '\033' && DROPPED_KEY < -1, "ESC is ESC; no key code is negative");

const char *key_sequence(size_t i, int *key)
{
  if (i >= std::size(SEQUENCES))
    return nullptr;
  *key = SEQUENCES[i].key;
  return SEQUENCES[i].sequence;
}

void escape_begin(escape_sequence_t *s)
{
  s->codes[0] = ESCAPE_KEY;
  s->length = 1;
}

static bool is_printable(int code)
{
  return code >= 0x20 && code <= 0x7e;
}

/* Whether code ends a sequence begun with ESC [ or ESC O: a final
 * character, or the '$' that rxvt ends its shifted keys with. */
static bool is_final(int code)
{
  return (code >= 0x40 && code <= 0x7e) || code == '$';
}

/* The BEL that ends a terminal's answer (ESC ] and text), such as the one
 * to the question of its background, should it come late. */
static constexpr int BELL = '\a';

escape_step_t escape_add(escape_sequence_t *s, int code)
{
  const uint32_t at = s->length;
  const bool answer = at > 1 && s->codes[1] == ']';
  if (answer && code == BELL) {
    s->length++;
    return ESCAPE_COMPLETE;
  }
  if (!is_printable(code))
    return ESCAPE_ENDS_BEFORE;
  if (at < ESCAPE_KEPT)
    s->codes[at] = code;
  s->length++;
  if (at == 1) /* ESC [, ESC O and ESC ] go on; ESC and a character is all */
    return code == '[' || code == 'O' || code == ']' ? ESCAPE_GOES_ON : ESCAPE_COMPLETE;
  if (answer) /* its text, to BEL or to the ESC of ESC \ */
    return ESCAPE_GOES_ON;
  /* The Linux console's F1 to F5: ESC [ [ and a letter. */
  if (at == 2 && s->codes[1] == '[' && code == '[')
    return ESCAPE_GOES_ON;
  if (at == 3 && s->codes[2] == '[')
    return ESCAPE_COMPLETE;
  return is_final(code) ? ESCAPE_COMPLETE : ESCAPE_GOES_ON;
}

int escape_key(const escape_sequence_t *s)
{
  if (s->length == 1)
    return ESCAPE_KEY;
  if (s->length >= ESCAPE_KEPT)
    return DROPPED_KEY;
  for (const sequence_binding &b : SEQUENCES) {
    const size_t n = strlen(b.sequence);
    bool same = n == s->length;
    for (size_t i = 0; same && i < n; i++)
      same = static_cast<unsigned char>(b.sequence[i]) == s->codes[i];
    if (same)
      return b.key != 0 ? b.key : DROPPED_KEY;
  }
  return DROPPED_KEY;
}
