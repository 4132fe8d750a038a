/*
 * Number fields of the game's text files and command line. Each reader
 * takes exactly its digits, so "-1", "+3", "1e3", "12abc" and "0A" are
 * refused rather than read as something else.
 */
#include "text_field.h"

#include <cstring>

bool parse_decimal(const char *text, uint32_t max, uint32_t *value)
{
  if (*text == '\0')
    return false;
  uint64_t n = 0;
  for (const char *p = text; *p; p++) {
    if (*p < '0' || *p > '9')
      return false;
    n = n * 10 + static_cast<uint64_t>(*p - '0');
    if (n > max)
      return false;
  }
  *value = static_cast<uint32_t>(n);
  return true;
}

bool parse_labelled(const char *line, const char *label, uint32_t max, uint32_t *value)
{
  const size_t len = strlen(label);
  return strncmp(line, label, len) == 0 && line[len] == ' ' &&
         parse_decimal(line + len + 1, max, value);
}

int hex_digit_value(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

int hex_byte_value(const char *two)
{
  const int high = hex_digit_value(two[0]);
  const int low = high < 0 ? -1 : hex_digit_value(two[1]);
  return low < 0 ? -1 : high << 4 | low;
}
