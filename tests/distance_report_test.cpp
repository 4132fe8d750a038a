/*
 * The distance report of dungeon_generator, run as built with HOME set to a
 * fresh temporary directory and no standard input: the two maps under the
 * level printout, on a generated level and on a loaded hand-made one.
 */

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dungeon.h"
#include "run_program.h"
#include "save_file.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string PROGRAM = std::string(QOVARN_BIN_DIR) + "/dungeon_generator";

struct Report {
  int status = -1;
  std::vector<std::string> lines;
};

/* Runs the program with HOME at home; stdout split into lines, each of
 * which must end in a newline. */
Report run(const TempDir &home, const std::vector<std::string> &args)
{
  std::vector<std::string> argv = {PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult result = run_program(argv, environment_with_home(home.path()));
  Report r;
  r.status = result.status;
  EXPECT_TRUE(result.out.empty() || result.out.back() == '\n') << "output ends inside a line";
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);)
    r.lines.push_back(line);
  return r;
}

/* Level, floor map, tunnelling map: 21 lines each. */
constexpr int FLOOR_MAP = MAP_HEIGHT;
constexpr int TUNNEL_MAP = 2 * MAP_HEIGHT;

TEST(DistanceReport, GeneratedLevelPrints63LinesOf80)
{
  TempDir home;
  for (int run_number = 0; run_number < 3; run_number++) {
    const Report r = run(home, {});
    ASSERT_EQ(0, r.status);
    ASSERT_EQ(63u, r.lines.size());
    for (const std::string &line : r.lines)
      ASSERT_EQ(80u, line.size());
    for (int y = 0; y < MAP_HEIGHT; y++)
      for (int x = 0; x < MAP_WIDTH; x++) {
        const char level = r.lines[static_cast<size_t>(y)][static_cast<size_t>(x)];
        const char floor = r.lines[static_cast<size_t>(FLOOR_MAP + y)][static_cast<size_t>(x)];
        const char tunnel = r.lines[static_cast<size_t>(TUNNEL_MAP + y)][static_cast<size_t>(x)];
        if (is_border(y, x)) {
          EXPECT_EQ(' ', floor) << "(" << x << ", " << y << ")";
          EXPECT_EQ('X', tunnel) << "(" << x << ", " << y << ")";
        } else if (level == '@') {
          EXPECT_EQ('@', floor);
          EXPECT_EQ('@', tunnel);
        } else {
          /* Rock blank, every room, corridor and staircase reached. */
          EXPECT_EQ(level == ' ', floor == ' ') << "(" << x << ", " << y << ")";
          EXPECT_TRUE(level == ' ' || (floor >= '0' && floor <= '9'))
              << "(" << x << ", " << y << ")";
          EXPECT_TRUE(tunnel >= '0' && tunnel <= '9') << "(" << x << ", " << y << ")";
        }
      }
    if (testing::Test::HasFailure())
      return;
  }
}

/* A hand-made level whose ring is open floor: the floor map runs round the
 * ring, and nothing leaves the grid. */
TEST(DistanceReport, LoadedLevelWithAnOpenRingMapsTheRing)
{
  TempDir home;
  dungeon_t d = {};
  for (int y = 0; y < MAP_HEIGHT; y++)
    for (int x = 0; x < MAP_WIDTH; x++)
      d.hardness[y][x] = is_border(y, x) ? 0 : 100;
  d.hardness[1][1] = 0;
  d.player_pos = {.x = 1, .y = 1};
  room_t room = {.x = 1, .y = 1, .w = 1, .h = 1};
  position_t up = {.x = 1, .y = 1};
  position_t down = {.x = 1, .y = 1};
  d.room_count = 1;
  d.room_list = &room;
  d.upstair_count = 1;
  d.upstair_list = &up;
  d.downstair_count = 1;
  d.downstair_list = &down;
  fs::create_directory(home.save_dir());
  FILE *f = fopen(home.save_file().c_str(), "wb");
  ASSERT_NE(nullptr, f);
  ASSERT_TRUE(write_dungeon(f, &d));
  ASSERT_EQ(0, fclose(f));

  const Report r = run(home, {"--load"});
  ASSERT_EQ(0, r.status);
  ASSERT_EQ(63u, r.lines.size());
  /* Steps from (1, 1): one onto the ring, then along it, cutting its
   * corners diagonally; the far corner is 97 away either way round. */
  std::string top = "111";
  for (int x = 3; x < MAP_WIDTH; x++)
    top += static_cast<char>('0' + (x - 1) % 10);
  std::string bottom = "9";
  for (int x = 1; x < MAP_WIDTH; x++)
    bottom += static_cast<char>('0' + (18 + x) % 10);
  EXPECT_EQ(top, r.lines[FLOOR_MAP]);
  EXPECT_EQ("1@" + std::string(77, ' ') + "8", r.lines[FLOOR_MAP + 1]);
  EXPECT_EQ(bottom, r.lines[FLOOR_MAP + MAP_HEIGHT - 1]);
  for (int y = TUNNEL_MAP; y < TUNNEL_MAP + MAP_HEIGHT; y++)
    EXPECT_EQ(std::string::npos, r.lines[static_cast<size_t>(y)].find_first_not_of("0123456789@"))
        << r.lines[static_cast<size_t>(y)];
}

} // namespace
