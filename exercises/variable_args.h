#ifndef VARIABLE_ARGS_H
#define VARIABLE_ARGS_H

/*
 * foo, a printer of typed variable arguments, shared by vararg_demo and its
 * tests.
 */

#include "util.h"

QOVARN_BEGIN_C

/* Prints each argument after format on a line of its own, labelled by the
 * format letter that takes it: c an int shown as a character, d an int, f a
 * double narrowed to float first, s a string. Every other character of
 * format is skipped and takes no argument. The arguments are not counted:
 * the caller passes exactly one of the right type per c, d, f and s. */
void foo(const char *format, ...);

QOVARN_END_C

#endif /* VARIABLE_ARGS_H */
