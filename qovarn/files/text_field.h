#ifndef TEXT_FIELD_H
#define TEXT_FIELD_H

/*
 * The numbers of the game's text files and of its command line, read one
 * way everywhere: plain decimal digits, and lower-case hexadecimal ones.
 */

#include <cstdint>

#include "util.h"

QOVARN_BEGIN_C

/* Reads text as a decimal number of at most max: digits only, at least one,
 * nothing before or after. False, with *value untouched, otherwise. */
bool parse_decimal(const char *text, uint32_t max, uint32_t *value);

/* Reads line as "label N", one space between, with N as parse_decimal
 * reads it. False, with *value untouched, otherwise. */
bool parse_labelled(const char *line, const char *label, uint32_t max, uint32_t *value);

/* The value of c as a lower-case hexadecimal digit, 0 to 15; -1 for any
 * other character, the zero byte and upper-case digits included. */
int hex_digit_value(char c);

/* The byte written as the two lower-case hexadecimal digits at two, 0 to
 * 255; -1 when either is no such digit (the second is not looked at when
 * the first is not). */
int hex_byte_value(const char *two);

QOVARN_END_C

#endif /* TEXT_FIELD_H */
