/*
 * The terminal's escape sequences read whole: those of the keys of the
 * moves as those keys, any other as no key at all.
 */
#include "key_sequences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <curses.h> /* the key codes only; no screen is started */

namespace {

/* Reads codes, which follow an ESC, as the game does: until the sequence
 * ends, or the codes run out as if no more came in time. The key it stands
 * for, and how many of the codes it took. */
struct Read {
  int key;
  size_t taken;
};
Read read_sequence(const std::vector<int> &codes)
{
  escape_sequence_t s;
  escape_begin(&s);
  size_t taken = 0;
  for (int code : codes) {
    const escape_step_t step = escape_add(&s, code);
    if (step == ESCAPE_ENDS_BEFORE)
      break;
    taken++;
    if (step == ESCAPE_COMPLETE)
      break;
  }
  return {escape_key(&s), taken};
}

std::vector<int> codes_of(const std::string &text)
{
  return std::vector<int>(text.begin(), text.end());
}

TEST(KeySequences, EachTerminalsSequenceForAMoveIsThatMove)
{
  /* xterm in normal and application mode, tmux, screen and the Linux
   * console, rxvt, and the keypad's digits in application mode. */
  struct Row {
    const char *name;
    command_t command;
    std::vector<std::string> after_escape;
  };
  const Row rows[] = {
      {"north-west", COMMAND_NORTHWEST, {"[H", "OH", "[1~", "[7~", "Ow"}},
      {"north", COMMAND_NORTH, {"[A", "OA", "Ox"}},
      {"north-east", COMMAND_NORTHEAST, {"[5~", "Oy"}},
      {"west", COMMAND_WEST, {"[D", "OD", "Ot"}},
      {"east", COMMAND_EAST, {"[C", "OC", "Ov"}},
      {"south-west", COMMAND_SOUTHWEST, {"[F", "OF", "[4~", "[8~", "Oq"}},
      {"south", COMMAND_SOUTH, {"[B", "OB", "Or"}},
      {"south-east", COMMAND_SOUTHEAST, {"[6~", "Os"}},
      {"rest", COMMAND_REST, {"[E", "OE", "[G", "Ou"}},
      /* Shifted, xterm's and rxvt's. */
      {"run north-west", COMMAND_RUN_NORTHWEST, {"[1;2H", "[7$"}},
      {"run north", COMMAND_RUN_NORTH, {"[1;2A", "[a"}},
      {"run north-east", COMMAND_RUN_NORTHEAST, {"[5;2~", "[5$"}},
      {"run west", COMMAND_RUN_WEST, {"[1;2D", "[d"}},
      {"run east", COMMAND_RUN_EAST, {"[1;2C", "[c"}},
      {"run south-west", COMMAND_RUN_SOUTHWEST, {"[1;2F", "[8$"}},
      {"run south", COMMAND_RUN_SOUTH, {"[1;2B", "[b"}},
      {"run south-east", COMMAND_RUN_SOUTHEAST, {"[6;2~", "[6$"}},
  };
  size_t listed = 0;
  for (const Row &r : rows) {
    for (const std::string &text : r.after_escape) {
      SCOPED_TRACE(std::string(r.name) + " ESC " + text);
      const Read read = read_sequence(codes_of(text + "k"));
      EXPECT_EQ(read.taken, text.size()) << "the k after it is the next key";
      EXPECT_EQ(command_for_key(read.key), r.command);
      /* curses is taught the same key for it. */
      int key = 0;
      size_t i = 0;
      for (const char *s; (s = key_sequence(i, &key)) && s != "\033" + text;)
        i++;
      ASSERT_NE(key_sequence(i, &key), nullptr) << "not taught to curses";
      EXPECT_EQ(key, read.key);
      listed++;
    }
  }
  int key = 0;
  size_t taught = 0;
  for (size_t i = 0; key_sequence(i, &key); i++)
    taught += key != 0;
  EXPECT_EQ(taught, listed) << "a sequence taught to curses is not checked here";
}

TEST(KeySequences, AnyOtherIsReadWholeAndStandsForNoKey)
{
  /* The k after each sequence is the next key: it must not be taken. */
  struct Row {
    const char *name;
    std::vector<int> after_escape;
    size_t taken;
    int key;
  };
  const Row rows[] = {
      {"Escape alone", {}, 0, ESCAPE_KEY},
      {"Escape, then another sequence", {ESCAPE_KEY, '[', 'A'}, 0, ESCAPE_KEY},
      {"Escape, then a key curses read", {KEY_UP}, 0, ESCAPE_KEY},
      {"Escape, then a control key", {'L' & 0x1f}, 0, ESCAPE_KEY},
      {"Alt and a digit", codes_of("7k"), 1, DROPPED_KEY},
      {"Insert", codes_of("[2~k"), 3, DROPPED_KEY},
      {"Ctrl-Up, digits inside", codes_of("[1;5Ak"), 5, DROPPED_KEY},
      {"a known key's digits in a longer sequence", codes_of("[1;2;3;4;5;6;7~k"), 15, DROPPED_KEY},
      {"longer than any kept", codes_of("[" + std::string(40, '1') + "~k"), 42, DROPPED_KEY},
      {"the Linux console's F1", codes_of("[[Ak"), 3, DROPPED_KEY},
      {"rxvt's Ctrl-Home", codes_of("[7^k"), 3, DROPPED_KEY},
      {"rxvt's Ctrl-Shift-Home", codes_of("[7@k"), 3, DROPPED_KEY},
      {"an application keypad key with a modifier", codes_of("O5uk"), 3, DROPPED_KEY},
      {"a mouse report", codes_of("[<0;12;5Mk"), 9, DROPPED_KEY},
      {"a late answer to the background's question", codes_of("]11;rgb:0/0/0\ak"), 14, DROPPED_KEY},
      {"the same answer, ended by ESC \\", codes_of("]11;rgb:1/1/1\033\\"), 13, DROPPED_KEY},
      {"cut short by Enter", codes_of("[1\r"), 2, DROPPED_KEY},
      {"cut short by the wait", codes_of("[1"), 2, DROPPED_KEY},
      {"ESC O alone", codes_of("O"), 1, DROPPED_KEY},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const Read read = read_sequence(r.after_escape);
    EXPECT_EQ(read.taken, r.taken);
    EXPECT_EQ(read.key, r.key);
    EXPECT_EQ(command_for_key(read.key), COMMAND_NONE);
  }
}

} // namespace
