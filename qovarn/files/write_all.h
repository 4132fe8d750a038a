#ifndef WRITE_ALL_H
#define WRITE_ALL_H

/*
 * Writing to a descriptor until every byte is taken: write(2) may take
 * fewer than it is given, or be cut short by a signal before it takes any.
 */

#include <cstddef>

#include "util.h"

QOVARN_BEGIN_C

/* Writes the len bytes at bytes to fd, again after a signal and on after a
 * short write. False, with errno set (EIO when write took nothing without
 * saying why), at the first failure; some of the bytes may be written. */
bool write_all(int fd, const char *bytes, size_t len);

QOVARN_END_C

#endif /* WRITE_ALL_H */
