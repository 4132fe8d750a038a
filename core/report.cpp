/*
 * Escaping for error lines and the check on standard output. Printable
 * ASCII and valid UTF-8 characters that are not controls pass as they are,
 * so a path in any language reads as typed; nothing else reaches the
 * terminal raw.
 */
#include "report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

/* The longest spelling of one byte: a backslash and three octal digits. */
static constexpr size_t ESCAPE_BYTES = 4;

/* The length of the valid UTF-8 character from U+00A0 on at s, or 0 when
 * none starts there: a stray or missing continuation byte, an overlong
 * form, a surrogate, a code point past U+10FFFF, or a C1 control
 * (U+0080 to U+009F, which some terminals obey as escapes). */
static size_t printable_utf8_length(const unsigned char *s)
{
  /* The least code point that each length may carry without being overlong;
   * for two bytes, the first past the C1 controls. */
  static constexpr uint32_t LEAST[] = {0, 0, 0xa0, 0x800, 0x10000};
  size_t n;
  uint32_t code;
  if (s[0] >= 0xc2 && s[0] <= 0xdf) {
    n = 2;
    code = s[0] & 0x1fu;
  } else if (s[0] >= 0xe0 && s[0] <= 0xef) {
    n = 3;
    code = s[0] & 0x0fu;
  } else if (s[0] >= 0xf0 && s[0] <= 0xf4) {
    n = 4;
    code = s[0] & 0x07u;
  } else {
    return 0;
  }
  for (size_t i = 1; i < n; i++) {
    if ((s[i] & 0xc0) != 0x80) /* the terminating zero stops here too */
      return 0;
    code = code << 6 | (s[i] & 0x3fu);
  }
  if (code < LEAST[n] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
    return 0;
  return n;
}

/* The spelling of the byte c, which does not show as itself, into piece;
 * its length. */
static size_t spell_byte(unsigned char c, char piece[ESCAPE_BYTES + 1])
{
  const char *named = c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
  if (c == '\\')
    named = "\\\\";
  if (named) {
    memcpy(piece, named, 3);
    return 2;
  }
  snprintf(piece, ESCAPE_BYTES + 1, "\\%03o", c);
  return ESCAPE_BYTES;
}

const char *escape_text(const char *in, char *out, size_t size)
{
  size_t used = 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(in);
  while (*p) {
    char piece[ESCAPE_BYTES + 1];
    size_t len;
    size_t taken = 1;
    if (*p >= 0x20 && *p < 0x7f && *p != '\\') {
      piece[0] = static_cast<char>(*p);
      len = 1;
    } else if ((taken = printable_utf8_length(p)) > 0) {
      memcpy(piece, p, taken);
      len = taken;
    } else {
      taken = 1;
      len = spell_byte(*p, piece);
    }
    if (used + len >= size)
      break;
    memcpy(out + used, piece, len);
    used += len;
    p += taken;
  }
  out[used] = '\0';
  return out;
}

int close_standard_output(void)
{
  int error = fflush(stdout) == 0 ? 0 : errno;
  if (error == 0 && ferror(stdout))
    error = EIO;
  if (fclose(stdout) != 0 && error == 0)
    error = errno;
  return error;
}

const char *file_kind_words(unsigned mode)
{
  if (S_ISDIR(mode))
    return "a directory";
  if (S_ISFIFO(mode))
    return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "a device";
  if (S_ISSOCK(mode))
    return "a socket";
  return "no regular file";
}
