/*
 * The additive feedback generator (see the header). One state is in use
 * at a time, as the C library's functions have it; this module keeps where
 * it is and which of its words are the front and the rear of the next draw.
 */
#include "feedback_random.h"

/* Word 0 of a state left for another: MAX_KINDS * rear + kind. */
static constexpr uint32_t MAX_KINDS = 5;
static constexpr uint32_t KIND_LINEAR = 0;

typedef struct feedback_kind {
  size_t min_size;     /* the smallest state, in bytes, of this kind */
  uint32_t degree;     /* words in the table */
  uint32_t separation; /* how far the front word runs ahead of the rear */
} feedback_kind_t;

static constexpr feedback_kind_t KINDS[MAX_KINDS] = {
    {8, 1, 0}, {32, 7, 3}, {64, 15, 1}, {128, 31, 3}, {256, 63, 1}};

/* The linear kind's step. */
static constexpr uint32_t LINEAR_MULTIPLIER = 1103515245;
static constexpr uint32_t LINEAR_INCREMENT = 12345;
/* The seeding recurrence, x * 16807 mod (2^31 - 1), in Schrage's form so
 * that nothing overflows 32 bits: 127773 * 16807 + 2836 = 2^31 - 1. */
static constexpr int32_t LEHMER_MULTIPLIER = 16807;
static constexpr int32_t LEHMER_MODULUS = 2147483647;
static constexpr int32_t SCHRAGE_QUOTIENT = 127773;
static constexpr int32_t SCHRAGE_REMAINDER = 2836;
/* Draws thrown away after seeding, per word of the table, so that the
 * recurrence's traces wash out. */
static constexpr uint32_t DISCARDS_PER_WORD = 10;

/* The state in use until a caller gives one: 128 bytes, seeded with 1 on
 * the first draw. */
static int32_t first_state[1 + 31];

typedef struct feedback {
  int32_t *state; /* word 0 of the state in use; the table follows */
  uint32_t kind;
  uint32_t front; /* table indices of the next draw's words */
  uint32_t rear;
} feedback_t;

static feedback_t now;

static int32_t *table(void)
{
  return now.state + 1;
}

/* Word 0 of the state in use, as it must read once the state is left. */
static void note_place(void)
{
  now.state[0] =
      static_cast<int32_t>(now.kind == KIND_LINEAR ? KIND_LINEAR : MAX_KINDS * now.rear + now.kind);
}

static void seed_in_use(uint32_t seed)
{
  int32_t *t = table();
  const feedback_kind_t &k = KINDS[now.kind];
  /* Seed 0 would leave the table all zero. */
  t[0] = static_cast<int32_t>(seed == 0 ? 1 : seed);
  if (now.kind == KIND_LINEAR)
    return;
  int32_t word = t[0];
  for (uint32_t i = 1; i < k.degree; i++) {
    const int32_t hi = word / SCHRAGE_QUOTIENT;
    const int32_t lo = word % SCHRAGE_QUOTIENT;
    word = LEHMER_MULTIPLIER * lo - SCHRAGE_REMAINDER * hi;
    if (word < 0)
      word += LEHMER_MODULUS;
    t[i] = word;
  }
  now.front = k.separation;
  now.rear = 0;
  for (uint32_t i = 0; i < DISCARDS_PER_WORD * k.degree; i++)
    feedback_next();
}

static void use_first_state(void)
{
  now.state = first_state;
  now.kind = 3;
  seed_in_use(1);
  note_place();
}

void feedback_seed(uint32_t seed)
{
  if (!now.state)
    use_first_state();
  seed_in_use(seed);
}

int32_t feedback_next(void)
{
  if (!now.state)
    use_first_state();
  int32_t *t = table();
  if (now.kind == KIND_LINEAR) {
    const uint32_t next = static_cast<uint32_t>(t[0]) * LINEAR_MULTIPLIER + LINEAR_INCREMENT;
    t[0] = static_cast<int32_t>(next & 0x7fffffffu);
    return t[0];
  }
  const uint32_t sum = static_cast<uint32_t>(t[now.front]) + static_cast<uint32_t>(t[now.rear]);
  t[now.front] = static_cast<int32_t>(sum);
  const uint32_t degree = KINDS[now.kind].degree;
  now.front = now.front + 1 == degree ? 0 : now.front + 1;
  now.rear = now.rear + 1 == degree ? 0 : now.rear + 1;
  return static_cast<int32_t>(sum >> 1);
}

char *feedback_initstate(uint32_t seed, char *state, size_t size)
{
  if (size < KINDS[0].min_size)
    return nullptr;
  if (!now.state)
    use_first_state();
  note_place();
  char *old = reinterpret_cast<char *>(now.state);
  uint32_t kind = MAX_KINDS - 1;
  while (size < KINDS[kind].min_size)
    kind--;
  now.state = reinterpret_cast<int32_t *>(state);
  now.kind = kind;
  seed_in_use(seed);
  note_place();
  return old;
}

char *feedback_setstate(char *state)
{
  int32_t *words = reinterpret_cast<int32_t *>(state);
  const uint32_t place = static_cast<uint32_t>(words[0]);
  const uint32_t kind = place % MAX_KINDS;
  const uint32_t rear = place / MAX_KINDS;
  if (words[0] < 0 || rear >= KINDS[kind].degree)
    return nullptr;
  if (!now.state)
    use_first_state();
  note_place();
  char *old = reinterpret_cast<char *>(now.state);
  now.state = words;
  now.kind = kind;
  now.rear = rear;
  now.front = (rear + KINDS[kind].separation) % KINDS[kind].degree;
  return old;
}
