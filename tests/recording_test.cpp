/*
 * Recordings: a game written out and read back replays to the same end, and
 * a damaged or missing file is refused with the line or path at fault.
 */
#include "recording.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game_level.h"
#include "keys.h"
#include "temp_dir.h"

namespace {

TEST(Recordings, AGameRecordedAndReadBackEndsTheSame)
{
  TempDir dir;
  const std::string path = dir.path() + "/game.txt";
  const std::vector<int> keys = wandering_keys();

  game_t live;
  const size_t used = play(&live, 77, 9, keys, false);
  FILE *f = recording_create(path.c_str(), 77, 9, false);
  ASSERT_NE(f, nullptr);
  for (size_t i = 0; i < used; i++)
    recording_add_key(f, keys[i]);
  ASSERT_TRUE(recording_finish(f));

  recording_t r;
  char error[512];
  ASSERT_TRUE(recording_read(path.c_str(), &r, error, sizeof error)) << error;
  EXPECT_EQ(r.seed, 77u);
  EXPECT_EQ(r.monsters, 9u);
  EXPECT_FALSE(r.load);
  ASSERT_EQ(r.key_count, used);
  game_t replayed;
  ASSERT_TRUE(game_start(&replayed, r.seed, r.monsters, r.load));
  for (uint32_t i = 0; i < r.key_count; i++)
    game_command(&replayed, command_for_key(r.keys[i]));
  EXPECT_EQ(snapshot(replayed), snapshot(live));
  game_end(&replayed);
  game_end(&live);
  recording_free(&r);
}

TEST(Recordings, ManyKeysAndASavedLevelReadBack)
{
  TempDir dir;
  std::string text = RECORDING_HEADER "\nseed 0\nmonsters 1000\nlevel saved\n";
  for (int i = 0; i < 1000; i++)
    text += "key " + std::to_string(i * 65) + "\n"; /* up to 64935, beyond a byte */
  text += "end";                                    /* the last newline may be missing */
  recording_t r;
  char error[512];
  ASSERT_TRUE(recording_read(dir.write("r", text).c_str(), &r, error, sizeof error)) << error;
  EXPECT_TRUE(r.load);
  EXPECT_EQ(r.monsters, 1000u);
  ASSERT_EQ(r.key_count, 1000u);
  EXPECT_EQ(r.keys[999], 999 * 65);
  recording_free(&r);
}

TEST(Recordings, ADamagedFileIsRefusedWithItsLine)
{
  const std::string head = RECORDING_HEADER "\nseed 1\nmonsters 2\nlevel new\n";
  struct Row {
    const char *name;
    std::string content;
    const char *error;
  };
  const Row rows[] = {
      {"empty", "", "line 1: expected the header"},
      {"another format", "qovarn-recording 2\n", "line 1: expected the header"},
      {"a saved level file", std::string("QOVARN-S2019\0\0\0\0", 16),
       "line 1: expected the header"},
      {"seed not a number", RECORDING_HEADER "\nseed x\n", "line 2: expected \"seed N\""},
      {"seed too big", RECORDING_HEADER "\nseed 4294967296\n", "line 2"},
      {"seed missing", RECORDING_HEADER "\n", "line 2"},
      {"too many monsters", RECORDING_HEADER "\nseed 1\nmonsters 1001\n", "line 3"},
      {"level of no kind", RECORDING_HEADER "\nseed 1\nmonsters 2\nlevel old\n", "line 4"},
      {"negative key", head + "key -5\nend\n", "line 5: expected \"key N\" or \"end\""},
      {"key too large", head + "key 65536\nend\n", "line 5"},
      {"key with a space after", head + "key 5 \nend\n", "line 5"},
      {"cut short", head + "key 5\nkey 6\n", "line 7: the file stops before \"end\""},
      {"something after the end", head + "end\nkey 5\n", "line 6: something follows"},
      {"an overlong line", head + "key " + std::string(100, '1') + "\nend\n",
       "line 5: the line is too long"},
      {"windows line ends", RECORDING_HEADER "\r\nseed 1\r\n", "line 1"},
  };
  TempDir dir;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const std::string path = dir.write("bad", r.content);
    recording_t rec;
    char error[512] = "";
    EXPECT_FALSE(recording_read(path.c_str(), &rec, error, sizeof error));
    EXPECT_NE(strstr(error, ("recording " + path + " is damaged at ").c_str()), nullptr) << error;
    EXPECT_NE(strstr(error, r.error), nullptr) << error;
    EXPECT_EQ(rec.keys, nullptr);
    EXPECT_EQ(rec.key_count, 0u);
  }
}

TEST(Recordings, AMissingFileIsNamed)
{
  TempDir dir;
  const std::string path = dir.path() + "/none.txt";
  recording_t r;
  char error[512] = "";
  EXPECT_FALSE(recording_read(path.c_str(), &r, error, sizeof error));
  EXPECT_EQ(std::string(error), "Cannot open recording " + path + ": No such file or directory");
}

} // namespace
