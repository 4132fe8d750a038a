#ifndef REPORT_H
#define REPORT_H

/*
 * What the programs need to report a failure on one line: outside text
 * (a path, an argument, an environment value) made safe to print, what a
 * file in place of a file is, and the last check on standard output.
 */

#include <climits>
#include <cstddef>

#include "util.h"

/* Room for escape_text's spelling of a path of any length Linux allows:
 * four bytes to a byte, and the terminating zero. */
#define ESCAPED_PATH_SIZE (4 * PATH_MAX + 1)

QOVARN_BEGIN_C

/* Copies in to out with every byte that would not show as itself spelled
 * out: \n, \r, \t and \\ by name, any other control byte, DEL and every
 * byte outside a valid UTF-8 character from U+00A0 on as three octal
 * digits (an escape is \033). So the copy is one line that cannot steer a
 * terminal. It is cut at a whole character when out (size > 0) is too
 * small, and always terminated. Returns out. */
const char *escape_text(const char *in, char *out, size_t size);

/* What a file of mode (as stat gives it) is, for a line that refuses it
 * in place of a file: "a directory", "a FIFO", "a device", "a socket",
 * else "no regular file". */
const char *file_kind_words(unsigned mode);

/* Flushes and closes standard output. 0 when everything written reached
 * it; else the errno of the failure (EIO when the stream failed earlier
 * for a reason it no longer knows). */
int close_standard_output(void);

QOVARN_END_C

#endif /* REPORT_H */
