#ifndef SHOWN_TEXT_H
#define SHOWN_TEXT_H

/*
 * A path, an argument or any outside text as the game's messages show it:
 * escaped (see escape_text), so that a message stays one line and never
 * steers the terminal.
 */

#include "util.h"

QOVARN_BEGIN_C

/* text escaped, in one buffer that every call shares: the result lasts
 * until the next call, so take it where it is used, one in a message.
 * errno is kept, for a strerror beside it. */
const char *shown_text(const char *text);

QOVARN_END_C

#endif /* SHOWN_TEXT_H */
