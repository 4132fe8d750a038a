/*
 * vararg_demo: foo walks a format of type letters and prints the argument
 * each letter takes; main calls it once with eight fixed arguments.
 *
 * The tests compile this file with VARIABLE_ARGS_NO_MAIN defined, so that
 * they can call foo on its own.
 */

#include "variable_args.h"

#include <cstdarg>
#include <cstdio>

void foo(const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  for (const char *p = format; *p != '\0'; p++) {
    switch (*p) {
    case 'c':
      printf("character: %c\n", static_cast<char>(va_arg(ap, int)));
      break;
    case 'd':
      printf("integer: %d\n", va_arg(ap, int));
      break;
    case 'f':
      /* The value goes through single precision on purpose: 16777217
       * prints as 16777216. */
      printf("floating point num: %f\n",
             static_cast<double>(static_cast<float>(va_arg(ap, double))));
      break;
    case 's':
      printf("string: %s\n", va_arg(ap, const char *));
      break;
    default:
      /* Not a type letter: no argument is taken. */
      break;
    }
  }
  va_end(ap);
}

#ifndef VARIABLE_ARGS_NO_MAIN
int main()
{
  foo("cdsfcsfd", 'a', 10, "Hello, World!", 0.0001, '3', "Goodbye!", 0.221, 42);
  return 0;
}
#endif
