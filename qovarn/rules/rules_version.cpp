/*
 * The table of the rules' versions. A version, once a game has been played
 * under it, never changes: a change to the rules is a new row, and every
 * row stays for the games played under it.
 */
#include "rules_version.h"

#include <array>

// clang-format off
static constexpr std::array<rules_version_t, 3> VERSIONS = {{
    /* number  sight             fair start  disturb  runs   level news  hearing  foresight  guidance */
    {1,        SIGHT_LINES,      false,      false,   false, false,      false,   false,     false},
    {2,        SIGHT_SHADOWCAST, true,       true,    true,  true,       false,   false,     false},
    {3,        SIGHT_SHADOWCAST, true,       true,    true,  true,       true,    true,      true},
}};
// clang-format on
static_assert(VERSIONS.size() == RULES_NEWEST - RULES_FIRST + 1, "one row a version");
static_assert(VERSIONS.front().number == RULES_FIRST && VERSIONS.back().number == RULES_NEWEST,
              "the rows run from the first version to the newest");
static_assert(RULES_FIRST <= RULES_LATEST && RULES_LATEST <= RULES_NEWEST,
              "new games take a version the table holds");

const rules_version_t *rules_version_find(uint32_t number)
{
  if (number < RULES_FIRST || number > RULES_NEWEST)
    return nullptr;
  return &VERSIONS[number - RULES_FIRST];
}

const rules_version_t *rules_version_latest(void)
{
  return &VERSIONS[RULES_LATEST - RULES_FIRST];
}
