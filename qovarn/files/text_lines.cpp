/*
 * The saved game's lines. Reading holds no more than one bounded line, and
 * each number and block of bytes has one written form, so that a state read
 * and written again is the text it came from.
 */
#include "text_lines.h"

#include <cstring>

#include "text_field.h"

static constexpr char HEX_DIGITS[] = "0123456789abcdef";

bool line_next(line_reader_t *rd)
{
  rd->line_no++;
  if (!fgets(rd->line, sizeof rd->line, rd->f))
    return false;
  /* A zero byte ends the string short of the newline. */
  const size_t len = strlen(rd->line);
  if (len == 0 || rd->line[len - 1] != '\n')
    return false;
  rd->line[len - 1] = '\0';
  return true;
}

bool number_read(const char *text, uint32_t min, uint32_t max, uint32_t *value)
{
  uint32_t n = 0;
  if ((text[0] == '0' && text[1] != '\0') || !parse_decimal(text, max, &n) || n < min)
    return false;
  *value = n;
  return true;
}

bool labelled_number_read(const char *line, const char *label, uint32_t min, uint32_t max,
                          uint32_t *value)
{
  const size_t len = strlen(label);
  return strncmp(line, label, len) == 0 && line[len] == ' ' &&
         number_read(line + len + 1, min, max, value);
}

void hex_lines_write(FILE *f, const uint8_t *bytes, size_t n)
{
  /* A line at a time: a game lays its state out before every key. */
  char line[2 * HEX_BYTES_PER_LINE + 1];
  for (size_t done = 0; done < n;) {
    const size_t on_line = min(static_cast<size_t>(HEX_BYTES_PER_LINE), n - done);
    for (size_t i = 0; i < on_line; i++, done++) {
      line[2 * i] = HEX_DIGITS[bytes[done] >> 4];
      line[2 * i + 1] = HEX_DIGITS[bytes[done] & 0xf];
    }
    line[2 * on_line] = '\n';
    fwrite(line, 1, 2 * on_line + 1, f);
  }
}

bool hex_lines_read(line_reader_t *rd, uint8_t *bytes, size_t n)
{
  for (size_t done = 0; done < n;) {
    if (!line_next(rd))
      return false;
    const size_t on_line = min(static_cast<size_t>(HEX_BYTES_PER_LINE), n - done);
    if (strlen(rd->line) != 2 * on_line)
      return false;
    for (size_t i = 0; i < on_line; i++) {
      const int byte = hex_byte_value(rd->line + 2 * i);
      if (byte < 0)
        return false;
      bytes[done++] = static_cast<uint8_t>(byte);
    }
  }
  return true;
}
