/*
 * call_table_demo: five functions that each print their own name, called
 * through a table of function pointers in index order. The output is the
 * five names run together with no newline at the end.
 */

#include <array>
#include <cstdio>

/* Each prints the name the compiler gives the enclosing function; __func__
 * holds no conversion, so it is safe as a format. */
static void zero(void)
{
  printf(__func__);
}
static void one(void)
{
  printf(__func__);
}
static void two(void)
{
  printf(__func__);
}
static void three(void)
{
  printf(__func__);
}
static void four(void)
{
  printf(__func__);
}

int main()
{
  const std::array<void (*)(void), 5> table = {zero, one, two, three, four};
  for (void (*call)(void) : table)
    call();
  return 0;
}
