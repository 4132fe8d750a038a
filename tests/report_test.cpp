/*
 * Escaped text for error lines: what passes as it is, what is spelled out,
 * and where a copy that does not fit is cut.
 */
#include "report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives what escape_text leaves in a buffer of size bytes, read up to its first NUL. The
// terminator counts towards size, and the input is handed over as a C string, so no row can hold a
// NUL.
std::string escaped(const std::string &in, size_t size = 256)
{
  // The filler makes a missing terminator visible: the result would run on into the '#' bytes and
  // stop at the string's own NUL.
  std::string out(size, '#');
  escape_text(in.c_str(), out.data(), size);
  return out.c_str();
}

TEST(Report, EscapeSpellsOutWhatWouldNotShowAsItself)
{
  struct Row {
    const char *name;
    std::string in;
    std::string out;
  };
  // Spelled-out bytes take three octal digits: 0x9b is 155, hence \233.
  const Row rows[] = {
      {"printable ASCII", "a path/with spaces~", "a path/with spaces~"},
      {"named controls", "a\nb\rc\td", "a\\nb\\rc\\td"},
      {"a backslash, so that no spelling is ambiguous", "a\\n", "a\\\\n"},
      {"an escape sequence", "--\033[2Jx", "--\\033[2Jx"},
      {"the lowest control and DEL", std::string("\001\177"), "\\001\\177"},
      {"UTF-8 letters", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x89",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x89"},
      {"the first character past the C1 controls", "\xc2\xa0", "\xc2\xa0"},
      {"a C1 control, which some terminals obey",
       "\xc2\x9b"
       "2J",
       "\\302\\2332J"},
      {"a stray continuation byte", "\x80", "\\200"},
      {"a byte no UTF-8 holds", "\xff", "\\377"},
      {"an overlong slash", "\xc0\xaf", "\\300\\257"},
      {"a surrogate", "\xed\xa0\x80", "\\355\\240\\200"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
      {"a character cut short at the end", "a\xe2\x82", "a\\342\\202"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(escaped(r.in), r.out);
  }
}

TEST(Report, EscapeCutsAtAWholeCharacter)
{
  // The newline's two-character spelling and the NUL would need five bytes with "ab".
  EXPECT_EQ(escaped("ab\ncd", 4), "ab"); /* no lone backslash */
  EXPECT_EQ(escaped("ab\ncd", 5), "ab\\n");
  EXPECT_EQ(escaped("a\033", 5), "a");                   /* \033 needs four more */
  // Both letters and the NUL would take five bytes, so the second is dropped whole.
  EXPECT_EQ(escaped("\xc3\xa9\xc3\xa9", 4), "\xc3\xa9"); /* never half a letter */
  EXPECT_EQ(escaped("abc", 1), "");
}

} // namespace
