#ifndef TEXT_LINES_H
#define TEXT_LINES_H

/*
 * The pieces the saved game's text is read and written with: one line at
 * a time within a bound, numbers written one way only, and bytes as lines
 * of hexadecimal digits.
 */

#include <cstddef>
#include <cstdio>

#include "util.h"

/* Longer than any line of a saved game before its recording: the random
 * generator's state, 7 + 256 bytes. */
#define TEXT_LINE_SIZE 300

/* Bytes on a line of hexadecimal digits: 64 digits. */
#define HEX_BYTES_PER_LINE 32

/* A reader's place in a stream of lines; the caller sets f and zeroes the
 * rest. */
typedef struct line_reader {
  FILE *f;
  uint32_t line_no;          /* of the last line read */
  char line[TEXT_LINE_SIZE]; /* that line, without its newline */
} line_reader_t;

QOVARN_BEGIN_C

/* The next line into rd->line; false when there is none, it lacks its
 * newline, holds a zero byte or is too long. */
bool line_next(line_reader_t *rd);

/* Reads text as a number from min to max, in the one way it is written:
 * parse_decimal's digits, and no leading zero. False, *value untouched,
 * otherwise. */
bool number_read(const char *text, uint32_t min, uint32_t max, uint32_t *value);

/* Reads line as "label N", one space between, with N as number_read
 * reads it. False, *value untouched, otherwise. */
bool labelled_number_read(const char *line, const char *label, uint32_t min, uint32_t max,
                          uint32_t *value);

/* Writes the n bytes at bytes as lines of HEX_BYTES_PER_LINE bytes, two
 * lower-case digits each, the last line shorter. */
void hex_lines_write(FILE *f, const uint8_t *bytes, size_t n);

/* Reads n bytes laid out by hex_lines_write into bytes; false at the
 * first line that is not as written. */
bool hex_lines_read(line_reader_t *rd, uint8_t *bytes, size_t n);

QOVARN_END_C

#endif /* TEXT_LINES_H */
