/*
 * Recordings: a game written out and read back replays to the same end,
 * each key is in the file as it is added, a file without its end is an
 * interrupted game, a failed write keeps the keys before it, and a damaged
 * file, one past the limits or a missing one is refused with the line or
 * the path at fault.
 */
#include "recording.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game_level.h"
#include "keys.h"
#include "temp_dir.h"

namespace {

/* The recording at path, read; fails the test when it is refused. */
struct ReadBack {
  recording_t r = {};
  bool read = false;
  char error[512] = "";
  explicit ReadBack(const std::string &path)
  {
    read = recording_read(path.c_str(), &r, error, sizeof error);
  }
  ~ReadBack() { recording_free(&r); }
  ReadBack(const ReadBack &) = delete;
  ReadBack &operator=(const ReadBack &) = delete;
  std::vector<int> keys() const { return std::vector<int>(r.keys, r.keys + r.key_count); }
};

TEST(Recordings, AGameRecordedAndReadBackEndsTheSame)
{
  TempDir dir;
  const std::string path = dir.path() + "/game.txt";
  const std::vector<int> keys = wandering_keys();

  game_t live;
  const size_t used = play(&live, 77, 9, keys, false);
  recording_writer_t w;
  ASSERT_TRUE(recording_create(&w, path.c_str(), RULES_LATEST, 77, 9, false, 0, false));
  for (size_t i = 0; i < used; i++) {
    ASSERT_TRUE(recording_add_key(&w, keys[i]));
    /* Each key is in the file as soon as it is added. */
    ReadBack so_far(path);
    ASSERT_TRUE(so_far.read) << so_far.error;
    ASSERT_EQ(so_far.r.key_count, i + 1);
    EXPECT_FALSE(so_far.r.finished);
  }
  ASSERT_TRUE(recording_finish(&w));
  EXPECT_EQ(w.keys, used);

  ReadBack back(path);
  ASSERT_TRUE(back.read) << back.error;
  const recording_t &r = back.r;
  EXPECT_EQ(r.version, 3u);
  EXPECT_EQ(r.rules, static_cast<uint32_t>(RULES_LATEST));
  EXPECT_EQ(r.seed, 77u);
  EXPECT_EQ(r.monsters, 9u);
  EXPECT_FALSE(r.load || r.has_digest);
  EXPECT_TRUE(r.finished);
  ASSERT_EQ(r.key_count, used);
  game_t replayed;
  ASSERT_TRUE(game_start(&replayed, r.seed, r.monsters, r.load));
  for (uint32_t i = 0; i < r.key_count; i++)
    game_command(&replayed, command_for_key(r.keys[i]));
  EXPECT_EQ(snapshot(replayed), snapshot(live));
  game_end(&replayed);
  game_end(&live);
}

TEST(Recordings, ManyKeysAndASavedLevelReadBackInBothVersions)
{
  TempDir dir;
  std::string keys;
  for (int i = 0; i < 1000; i++)
    keys += "key " + std::to_string(i * 65) + "\n"; /* up to 64935, beyond a byte */
  /* Every nibble of the digest differs, so one read out of order shows. */
  recording_writer_t w;
  const std::string written = dir.path() + "/written";
  ASSERT_TRUE(recording_create(&w, written.c_str(), RULES_LATEST, 0, 1000, true,
                               0x0123456789abcdefu, false));
  ASSERT_TRUE(recording_finish(&w));
  EXPECT_EQ(read_text(written), RECORDING_HEADER "\nseed 0\nmonsters 1000\n"
                                                 "level saved 0123456789abcdef\nend\n");
  struct Row {
    const char *name;
    std::string text;
    uint32_t version;
    uint32_t rules;
    bool has_digest;
  };
  const Row rows[] = {
      {"version 1, no digest", "qovarn-recording 1\nseed 0\nmonsters 1000\nlevel saved\n", 1,
       RULES_FIRST, false},
      {"version 2 with its digest",
       "qovarn-recording 2\nseed 0\nmonsters 1000\nlevel saved 0123456789abcdef\n", 2, RULES_FIRST,
       true},
      {"version 3 names its rules",
       "qovarn-recording 3 rules 2\nseed 0\nmonsters 1000\nlevel saved 0123456789abcdef\n", 3, 2,
       true},
      {"version 3 of the first rules",
       "qovarn-recording 3 rules 1\nseed 0\nmonsters 1000\nlevel saved 0123456789abcdef\n", 3, 1,
       true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    /* The last newline may be missing. */
    ReadBack back(dir.write("r", row.text + keys + "end"));
    ASSERT_TRUE(back.read) << back.error;
    const recording_t &r = back.r;
    EXPECT_EQ(r.version, row.version);
    EXPECT_EQ(r.rules, row.rules);
    EXPECT_TRUE(r.load);
    EXPECT_EQ(r.has_digest, row.has_digest);
    if (row.has_digest) {
      EXPECT_EQ(r.digest, 0x0123456789abcdefu);
    }
    EXPECT_EQ(r.monsters, 1000u);
    EXPECT_TRUE(r.finished);
    ASSERT_EQ(r.key_count, 1000u);
    EXPECT_EQ(r.keys[999], 999 * 65);
  }
}

TEST(Recordings, AWholeRecordingWrittenAtOnceIsTheFileTheWriterMakes)
{
  /* A saved level with a digest whose bytes all differ, keys of one and of
   * several digits, and both endings. */
  const std::vector<int> keys = {'l', 5, 0xFFFF, 260};
  const uint64_t digest = 0x0123456789abcdefu;
  for (bool finished : {false, true}) {
    SCOPED_TRACE(finished ? "finished" : "interrupted");
    TempDir dir;
    const std::string path = dir.path() + "/game.txt";
    recording_writer_t w;
    ASSERT_TRUE(
        recording_create(&w, path.c_str(), RULES_FIRST, 4000000000u, 7, true, digest, false));
    for (int key : keys)
      ASSERT_TRUE(recording_add_key(&w, key));
    if (finished)
      ASSERT_TRUE(recording_finish(&w));
    else
      recording_close(&w);

    std::vector<int32_t> codes(keys.begin(), keys.end());
    recording_t r = {.version = RECORDING_VERSION,
                     .rules = RULES_FIRST,
                     .seed = 4000000000u,
                     .monsters = 7,
                     .load = true,
                     .has_digest = true,
                     .digest = digest,
                     .finished = finished,
                     .keys = codes.data(),
                     .key_count = static_cast<uint32_t>(codes.size())};
    char *text = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&text, &len);
    ASSERT_TRUE(recording_write(f, &r));
    fclose(f);
    EXPECT_EQ(std::string(text, len), read_text(path));
    free(text);
  }
}

TEST(Recordings, ADamagedFileIsRefusedWithItsLine)
{
  const std::string head = RECORDING_HEADER "\nseed 1\nmonsters 2\nlevel new\n";
  const std::string v1 = "qovarn-recording 1\nseed 1\nmonsters 2\n";
  const std::string v2 = RECORDING_HEADER "\nseed 1\nmonsters 2\n";
  /* A key line of exactly RECORDING_LINE_MAX bytes, zeros leading. */
  const std::string longest = "key " + std::string(RECORDING_LINE_MAX - 5, '0') + "5";
  struct Row {
    const char *name;
    std::string content;
    const char *error;
  };
  const Row rows[] = {
      {"empty", "", "line 1: expected the header"},
      {"version 3 without its rules", "qovarn-recording 3\n", "line 1: expected the header"},
      {"a version to come", "qovarn-recording 4 rules 2\n", "line 1: expected the header"},
      {"rules past any number", "qovarn-recording 3 rules 4294967296\n", "line 1"},
      {"rules in version 2", "qovarn-recording 2 rules 2\n", "line 1"},
      {"a saved level file", std::string("QOVARN-S2019\0\0\0\0", 16),
       "line 1: the line holds a zero byte"},
      {"seed not a number", RECORDING_HEADER "\nseed x\n", "line 2: expected \"seed N\""},
      {"seed too big", RECORDING_HEADER "\nseed 4294967296\n", "line 2"},
      {"seed missing", RECORDING_HEADER "\n", "line 2"},
      {"too many monsters", RECORDING_HEADER "\nseed 1\nmonsters 1001\n", "line 3"},
      {"level of no kind", RECORDING_HEADER "\nseed 1\nmonsters 2\nlevel old\n", "line 4"},
      {"version 2 saved level without its digest", v2 + "level saved\nend\n",
       "line 4: expected \"level new\" or \"level saved D\""},
      {"a digest in version 1", v1 + "level saved 0123456789abcdef\nend\n", "line 4"},
      {"a digest one digit short", v2 + "level saved 0123456789abcde\nend\n", "line 4"},
      {"a digest one digit long", v2 + "level saved 0123456789abcdef0\nend\n", "line 4"},
      {"a digest in capitals", v2 + "level saved 0123456789ABCDEF\nend\n", "line 4"},
      {"negative key", head + "key -5\nend\n", "line 5: expected \"key N\" or \"end\""},
      {"key too large", head + "key 65536\nend\n", "line 5"},
      {"key with a space after", head + "key 5 \nend\n", "line 5"},
      {"a last line that is no key", head + "key 5\nkex", "line 6: expected \"key N\""},
      {"something after the end", head + "end\nkey 5\n", "line 6: something follows"},
      {"a zero byte hiding what follows the end", head + std::string("end\0garbage", 11),
       "line 5: the line holds a zero byte"},
      {"a zero byte after the end's newline", head + std::string("end\n\0", 5),
       "line 6: something follows"},
      {"a zero byte inside a key", head + std::string("key 5\0\nend\n", 11),
       "line 5: the line holds a zero byte"},
      {"a line one byte over the limit", head + longest + "0\nend\n",
       "line 5: the line is longer than 64 bytes"},
      {"an overlong line", head + "key " + std::string(100000, '1') + "\nend\n",
       "line 5: the line is longer"},
      {"windows line ends", RECORDING_HEADER "\r\nseed 1\r\n", "line 1"},
  };
  TempDir dir;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const std::string path = dir.write("bad", r.content);
    ReadBack back(path);
    EXPECT_FALSE(back.read);
    EXPECT_NE(strstr(back.error, ("recording " + path + " is damaged at ").c_str()), nullptr)
        << back.error;
    EXPECT_NE(strstr(back.error, r.error), nullptr) << back.error;
    EXPECT_EQ(back.r.keys, nullptr);
    EXPECT_EQ(back.r.key_count, 0u);
  }
  /* The longest line allowed passes. */
  ReadBack back(dir.write("longest", head + longest + "\nend\n"));
  ASSERT_TRUE(back.read) << back.error;
  EXPECT_EQ(back.keys(), std::vector<int>{5});
}

TEST(Recordings, RulesThisProgramDoesNotKnowAreRefusedAsSuch)
{
  /* Either side of the known versions, and the largest number. */
  TempDir dir;
  for (const char *rules : {"0", "4", "4294967295"}) {
    SCOPED_TRACE(rules);
    const std::string path = dir.write("r", std::string("qovarn-recording 3 rules ") + rules +
                                                "\nseed 1\nmonsters 2\nlevel new\nend\n");
    ReadBack back(path);
    EXPECT_FALSE(back.read);
    EXPECT_EQ(std::string(back.error),
              "recording " + path + " is played under rules " + rules +
                  ", which this qovarn does not know: it knows rules 1 to 3");
    EXPECT_EQ(back.r.keys, nullptr);
  }
}

TEST(Recordings, AFileWithoutItsEndIsAnInterruptedGame)
{
  /* What a game killed midway leaves, with the old buffered writer too: a
   * last line cut inside a key or "end" goes with the interruption. */
  const std::string head = RECORDING_HEADER "\nseed 1\nmonsters 2\nlevel new\n";
  struct Row {
    const char *name;
    std::string content;
    std::vector<int> keys;
  };
  const Row rows[] = {
      {"before the first key", head, {}},
      {"after two keys", head + "key 104\nkey 108\n", {104, 108}},
      {"inside a key's number", head + "key 104\nkey 10", {104}},
      {"inside the word key", head + "key 104\nke", {104}},
      {"before a key's number", head + "key 104\nkey ", {104}},
      {"inside the end", head + "key 104\nen", {104}},
      {"version 1", "qovarn-recording 1\nseed 1\nmonsters 2\nlevel saved\nkey 46\n", {46}},
  };
  TempDir dir;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ReadBack back(dir.write("cut", row.content));
    ASSERT_TRUE(back.read) << back.error;
    EXPECT_FALSE(back.r.finished);
    EXPECT_EQ(back.keys(), row.keys);
  }
}

TEST(Recordings, TheKeyLimitHoldsAgainstAnEndlessStream)
{
  TempDir dir;
  const std::string head = RECORDING_HEADER "\nseed 1\nmonsters 2\nlevel new\n";
  std::string full = head;
  full.reserve(head.size() + 6 * size_t{RECORDING_KEYS_MAX} + 4);
  for (uint32_t i = 0; i < RECORDING_KEYS_MAX; i++)
    full += "key 7\n";
  {
    ReadBack back(dir.write("full", full + "end\n"));
    ASSERT_TRUE(back.read) << back.error;
    EXPECT_EQ(back.r.key_count, RECORDING_KEYS_MAX);
    EXPECT_EQ(back.r.keys[RECORDING_KEYS_MAX - 1], 7);
  }
  full.clear();
  full.shrink_to_fit();

  /* Keys without end through a pipe: refused at the first key past the
   * limit, with no more than the limit held. */
  const std::string fifo = dir.path() + "/endless";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto *old_handler = std::signal(SIGPIPE, SIG_IGN); /* the writer learns of the refusal */
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY);
    std::string keys;
    for (int i = 0; i < 4096; i++)
      keys += "key 0\n";
    bool open = write(fd, head.data(), head.size()) > 0;
    while (open)
      open = write(fd, keys.data(), keys.size()) > 0;
    close(fd);
  });
  ReadBack back(fifo);
  writer.join();
  std::signal(SIGPIPE, old_handler);
  EXPECT_FALSE(back.read);
  EXPECT_NE(strstr(back.error, "at line 4000005: more than 4000000 keys"), nullptr) << back.error;
}

TEST(Recordings, AFailedWriteLeavesTheKeysBeforeItAndStops)
{
  TempDir dir;
  recording_writer_t w;
  errno = 0;
  EXPECT_FALSE(recording_create(&w, "/dev/full", RULES_LATEST, 1, 2, false, 0, true));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_FALSE(
      recording_create(&w, (dir.path() + "/none/r").c_str(), RULES_LATEST, 1, 2, false, 0, false));
  EXPECT_EQ(errno, ENOENT);

  /* A file size limit, with its signal ignored, fails a write partway as a
   * full disk does; one that leaves no room for the first lines leaves no
   * empty file behind. */
  const std::string path = dir.path() + "/game.rec";
  rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto *old_handler = std::signal(SIGXFSZ, SIG_IGN);
  const rlimit none = {.rlim_cur = 0, .rlim_max = old.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  errno = 0;
  const bool begun = recording_create(&w, path.c_str(), RULES_LATEST, 1, 2, false, 0, false);
  const int why = errno;
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(begun);
  EXPECT_EQ(why, EFBIG);
  EXPECT_FALSE(std::filesystem::exists(path));

  ASSERT_TRUE(recording_create(&w, path.c_str(), RULES_LATEST, 1, 2, false, 0, false));
  const rlimit small = {.rlim_cur = 300, .rlim_max = old.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<int> added;
  for (int key = 100; key < 200 && recording_add_key(&w, key); key++)
    added.push_back(key);
  const bool more = recording_add_key(&w, 'Q');
  const bool finished = recording_finish(&w);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(more) << "nothing is written after a failure";
  EXPECT_FALSE(finished);
  EXPECT_EQ(w.error, EFBIG);
  EXPECT_EQ(w.keys, added.size());
  ASSERT_LT(added.size(), 100u);
  ASSERT_GT(added.size(), 0u);
  ReadBack back(path);
  ASSERT_TRUE(back.read) << back.error;
  EXPECT_FALSE(back.r.finished);
  EXPECT_EQ(back.keys(), added);
  EXPECT_EQ(read_text(path).back(), '\n') << "cut back to its last whole line";
}

TEST(Recordings, AFileThatCannotBeReadIsNamedEscaped)
{
  TempDir dir;
  const std::string odd = dir.path() + "/odd\n\033[2J";
  std::filesystem::create_directory(odd);
  struct Row {
    const char *name;
    std::string path;
    std::string error;
  };
  const Row rows[] = {
      {"missing", odd + "/none.txt",
       "Cannot open recording " + dir.path() +
           "/odd\\n\\033[2J/none.txt: No such file or directory"},
      {"a directory", odd,
       "Cannot read recording " + dir.path() + "/odd\\n\\033[2J: Is a directory"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ReadBack back(row.path);
    EXPECT_FALSE(back.read);
    EXPECT_EQ(std::string(back.error), row.error);
  }
}

} // namespace

namespace {

/* FNV-1a over everything a game holds that a key can change: the level,
 * sight, who stands where, every character's clock and memory, the counts
 * and the message. The digests below came from the program as it was
 * before the rules had versions, playing the same files. */
uint64_t game_digest(const game_t &g)
{
  uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](const void *p, size_t n) {
    const unsigned char *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; i++) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  };
  const auto value = [&mix](auto v) { mix(&v, sizeof v); };
  mix(g.d.hardness, sizeof g.d.hardness);
  mix(g.d.pc_sight, sizeof g.d.pc_sight);
  for (int y = 0; y < MAP_HEIGHT; y++) {
    for (int x = 0; x < MAP_WIDTH; x++) {
      const character_t *c = g.d.characters[y][x];
      value(c ? (c->player ? -1 : static_cast<int>(c - g.monsters)) : -2);
    }
  }
  value(g.pc.pos.x), value(g.pc.pos.y), value(g.pc.next_turn), value(g.pc.alive);
  for (uint32_t i = 0; i < g.monster_count; i++) {
    const character_t &m = g.monsters[i];
    value(m.pos.x), value(m.pos.y), value(m.next_turn), value(m.alive), value(m.speed);
    value(m.symbol), value(m.monster->last_seen.x), value(m.monster->last_seen.y);
    value(m.monster->characteristics);
  }
  value(g.state), value(g.depth), value(g.player_turns), value(g.kills), value(g.levels);
  value(g.monster_count), value(g.monsters_alive);
  mix(told(g).text, strlen(told(g).text));
  return h;
}

TEST(OldGames, RecordingsOfFormatsOneAndTwoReplayAsTheyAlwaysDid)
{
  /* Recorded by players of the program before the rules had versions:
   * moves, rests, staircases, keys that meant nothing then and mean a run
   * now (H J K L Y U B N R), on generated levels and on the saved level
   * beside them. Every one plays under the first rules to its old end. */
  struct Row {
    const char *file;
    uint32_t keys_used;
    game_state_t end;
    uint32_t depth;
    uint64_t digest;
  };
  const Row rows[] = {
      {"v1-s99.rec", 328, GAME_QUIT, 1, 0x3466e46d8f010b33u},
      {"v1-stairs7.rec", 128, GAME_QUIT, 5, 0xac3507d3a3b4c8a0u},
      {"v1-load.rec", 57, GAME_LOST, 1, 0x0325ed4de78a8c4cu},
      {"v2-s5.rec", 419, GAME_QUIT, 1, 0xe4b3221d57c38a19u},
      {"v2-stairs9.rec", 138, GAME_WON, 4, 0x49eb240c94202579u},
      {"v2-load.rec", 57, GAME_LOST, 1, 0x0325ed4de78a8c4cu},
      {"v2-s17.rec", 3, GAME_LOST, 1, 0x6582a165d4c2887fu},
  };
  const std::string games = std::string(QOVARN_SOURCE_DIR) + "/tests/old_games/";
  TempDir home;
  std::filesystem::create_directory(home.save_dir());
  std::filesystem::copy_file(games + "dungeon", home.save_file());
  ScopedHome scoped(home.path());
  for (const Row &row : rows) {
    SCOPED_TRACE(row.file);
    ReadBack back(games + row.file);
    ASSERT_TRUE(back.read) << back.error;
    const recording_t &r = back.r;
    EXPECT_EQ(r.rules, static_cast<uint32_t>(RULES_FIRST));
    game_t g;
    ASSERT_TRUE(game_start_as(&g, r.rules, r.seed, r.monsters, r.load, nullptr));
    uint32_t used = 0;
    while (used < r.key_count && g.state == GAME_PLAYING)
      game_command(&g, command_for_key(r.keys[used++]));
    EXPECT_EQ(used, row.keys_used);
    EXPECT_EQ(g.state, row.end);
    EXPECT_EQ(g.depth, row.depth);
    EXPECT_EQ(game_digest(g), row.digest);
    game_end(&g);
  }
}

} // namespace
