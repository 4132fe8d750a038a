/*
 * The save file: the byte order, the exact layout on disk, the parser's
 * refusals (every truncation, every off-grid value), and the fatal paths,
 * run in a child process with HOME pointing at a temporary directory.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "generator.h"
#include "save_file.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

/* A fresh temporary HOME for the test, with or without .qovarn; the old
 * HOME comes back afterwards. */
class TempHome {
public:
  // The folder is made inside dir_, which is complete by the time the body runs. Passing false
  // leaves HOME without it, for the tests of a save that has nowhere to go.
  explicit TempHome(bool with_save_dir = true) : home_(dir_.path())
  {
    if (with_save_dir)
      fs::create_directory(save_dir());
  }
  std::string save_dir() const { return dir_.save_dir(); }
  // The parts are joined with no separator, so FILENAME has to start with its own slash.
  std::string save_file() const { return dir_.path() + FILENAME; }

private:
  TempDir dir_; /* made before HOME points at it, removed after HOME is back */
  ScopedHome home_;
};

Bytes read_file(const std::string &path)
{
  // A file that cannot be opened gives an empty vector and no failure here; the size or content
  // check in the calling test has to notice.
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators copy raw bytes, where formatted reading would skip those that look
  // like white space.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string &path, const Bytes &bytes)
{
  // Opening truncates, so an existing file ends up with exactly these bytes. The stream is flushed
  // and closed on return, before the code under test looks at the file.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

/* A hand-made level whose record owns malloc'd lists. */
struct Record {
  // Zeroed, so a default Record has null lists. The test of off-grid cells relies on this to see
  // that a refused parse has set nothing.
  dungeon_t d = {};
  Record(std::vector<room_t> rooms, std::vector<position_t> up, std::vector<position_t> down)
  {
    // The counts are 16 bits wide in the level, so a list of 65536 entries or more would wrap.
    d.room_count = static_cast<uint16_t>(rooms.size());
    d.room_list = copy(rooms);
    d.upstair_count = static_cast<uint16_t>(up.size());
    d.upstair_list = copy(up);
    d.downstair_count = static_cast<uint16_t>(down.size());
    d.downstair_list = copy(down);
  }
  Record() = default;
  // The lists are released through the program's own free_dungeon, whether they came from copy,
  // the generator or the loader, so a Record can be filled by any of the three.
  ~Record() { free_dungeon(&d); }
  // A copied Record would hold the same list pointers, and the second destructor would free them
  // again.
  Record(const Record &) = delete;
  Record &operator=(const Record &) = delete;

  template <typename T>
  static T *copy(const std::vector<T> &v)
  {
    // The extra byte keeps the request above zero, as malloc(0) may return null. Empty lists thus
    // still have an address that same_level can give to memcmp.
    T *p = static_cast<T *>(malloc(v.size() * sizeof(T) + 1));
    std::copy(v.begin(), v.end(), p);
    return p;
  }
};

/* Six rooms, one staircase of each kind, and hardness values that tell
 * rows from columns: (2, 1) holds 0x12, (1, 2) holds 0x21. The last room
 * is flush with the right and bottom edges of the grid. */
struct SixRoomLevel : Record {
  SixRoomLevel()
      : Record({{1, 1, 4, 3},
                {10, 2, 5, 4},
                {20, 3, 6, 5},
                {30, 4, 7, 6},
                {40, 5, 8, 7},
                {76, 17, 4, 4}},
               {{3, 2}}, {{45, 9}})
  {
    // The background value goes in first, since it covers the whole grid and would wipe out the
    // marked cells set below.
    memset(d.hardness, 7, sizeof d.hardness);
    // The first index is the row y and the second the column x, so this is the cell (2, 1).
    d.hardness[1][2] = 0x12;
    d.hardness[2][1] = 0x21;
    d.hardness[20][79] = 0xfe;
    // A position with different x and y, so that writing them in the wrong order shows.
    d.player_pos = {.x = 11, .y = 3};
  }
};

/* What write_dungeon puts in a stream, as bytes. */
Bytes serialize(const dungeon_t &d)
{
  // open_memstream allocates the buffer and sets both variables. They are dependable after a flush
  // or close, so the stream is closed before the bytes are copied, and the buffer is then the
  // caller's to free.
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  EXPECT_TRUE(write_dungeon(f, &d));
  fclose(f);
  Bytes bytes(buf, buf + len);
  free(buf);
  return bytes;
}

/* Parses exactly the given bytes (no slack ASan could not see past). */
const char *parse(const Bytes &bytes, dungeon_t *d)
{
  // An empty input still asks for one byte, so that the parser gets a real address with a length
  // of zero.
  uint8_t *exact = static_cast<uint8_t *>(malloc(bytes.size() + (bytes.empty() ? 1 : 0)));
  std::copy(bytes.begin(), bytes.end(), exact);
  const char *why = parse_dungeon(exact, bytes.size(), d);
  // The input is gone before the caller looks at the reason or the level, so neither may point
  // into it.
  free(exact);
  return why;
}

bool same_level(const dungeon_t &a, const dungeon_t &b)
{
  // The order matters: each count is compared before its list, and && stops at the first
  // difference, so memcmp never runs past the shorter list. Fields of the level not named here are
  // not compared.
  return memcmp(a.hardness, b.hardness, sizeof a.hardness) == 0 &&
         a.player_pos.x == b.player_pos.x && a.player_pos.y == b.player_pos.y &&
         a.room_count == b.room_count &&
         memcmp(a.room_list, b.room_list, a.room_count * sizeof(room_t)) == 0 &&
         a.upstair_count == b.upstair_count &&
         memcmp(a.upstair_list, b.upstair_list, a.upstair_count * sizeof(position_t)) == 0 &&
         a.downstair_count == b.downstair_count &&
         memcmp(a.downstair_list, b.downstair_list, a.downstair_count * sizeof(position_t)) == 0;
}

std::string escape_regex(const std::string &s)
{
  std::string out;
  for (char c : s) {
    // Expected messages are matched as regular expressions, and paths hold characters special to
    // them: ".qovarn" becomes "\.qovarn". The backslash is in the set too, so a spelled-out
    // control in a path matches literally.
    if (strchr(".[]{}()\\*+?|^$", c) != nullptr)
      out += '\\';
    out += c;
  }
  return out;
}

TEST(SaveFile, IntegersAreBigEndianOneByteAtATime)
{
  FILE *f = tmpfile();
  ASSERT_NE(f, nullptr);
  // Two bytes and twice four make the ten read back raw below. The last number has its top bit
  // set, to catch a reader that goes through signed char.
  write_short(f, 0x0102);
  write_int(f, 0x01020304);
  write_int(f, 0xfedcba98);
  // C requires a repositioning call between writing and reading the same stream.
  rewind(f);
  uint8_t raw[10];
  ASSERT_EQ(fread(raw, 1, sizeof raw, f), sizeof raw);
  const uint8_t expected[] = {0x01, 0x02, 0x01, 0x02, 0x03, 0x04, 0xfe, 0xdc, 0xba, 0x98};
  EXPECT_EQ(memcmp(raw, expected, sizeof raw), 0);

  rewind(f);
  uint16_t s = 0;
  uint32_t i = 0;
  uint32_t high = 0;
  read_short(f, &s);
  read_int(f, &i);
  read_int(f, &high);
  EXPECT_EQ(s, 0x0102);
  EXPECT_EQ(i, 0x01020304u);
  EXPECT_EQ(high, 0xfedcba98u) << "bytes above 0x7f are not sign-extended";

  /* Reads past the end leave the value as it was. */
  fseek(f, -1, SEEK_END);
  // One byte is left where two are needed. The marker differs from anything in the file, so even a
  // half-stored value would show.
  s = 0xbeef;
  read_short(f, &s);
  EXPECT_EQ(s, 0xbeef);
  EXPECT_TRUE(feof(f));
  // Three bytes are left of the four needed; fseek also clears the end-of-file flag set by the
  // read before.
  fseek(f, -3, SEEK_END);
  i = 0xdeadbeef;
  read_int(f, &i);
  EXPECT_EQ(i, 0xdeadbeefu);
  fclose(f);
}

TEST(SaveFile, SaveWritesTheExactLayout)
{
  TempHome home;
  SixRoomLevel r;
  save_dungeon(&r.d);
  const Bytes b = read_file(home.save_file());

  // 20 bytes of header, 2 for the player, 80 * 21 = 1680 cells, 2 + 6 * 4 for the rooms and 2 + 2
  // for each kind of staircase. A failure stops the test here, as the fixed offsets below would
  // otherwise reach past the end.
  ASSERT_EQ(b.size(), 1736u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 12), "QOVARN-S2019");
  EXPECT_EQ(Bytes(b.begin() + 12, b.begin() + 16), (Bytes{0, 0, 0, 0}));
  // The size field counts the whole file, header included: 0x06c8 is 1736.
  EXPECT_EQ(Bytes(b.begin() + 16, b.begin() + 20), (Bytes{0x00, 0x00, 0x06, 0xc8}));
  EXPECT_EQ(b[20], 11) << "player x";
  EXPECT_EQ(b[21], 3) << "player y";
  // Cells start at 22 and go row by row, so (x, y) is at 22 + 80 * y + x.
  EXPECT_EQ(b[22 + 80 * 1 + 2], 0x12) << "row 1, column 2";
  EXPECT_EQ(b[22 + 80 * 2 + 1], 0x21) << "row 2, column 1";
  EXPECT_EQ(b[22 + 1679], 0xfe) << "the last cell ends the grid";
  EXPECT_EQ(Bytes(b.begin() + 1702, b.begin() + 1704), (Bytes{0x00, 0x06}));
  EXPECT_EQ(Bytes(b.begin() + 1704, b.begin() + 1708), (Bytes{1, 1, 4, 3})) << "x, y, w, h";
  // The sixth room: 1704 + 5 * 4 = 1724.
  EXPECT_EQ(Bytes(b.begin() + 1724, b.begin() + 1728), (Bytes{76, 17, 4, 4}));
  // The up staircases come first, as a two-byte count and then x, y pairs; the down ones follow in
  // the same form.
  EXPECT_EQ(Bytes(b.begin() + 1728, b.end()), (Bytes{0, 1, 3, 2, 0, 1, 45, 9}));

  /* Nothing but the save file is left in the directory. */
  EXPECT_EQ(std::distance(fs::directory_iterator(home.save_dir()), fs::directory_iterator()), 1);
}

TEST(SaveFile, SaveKeepsTheOldFilesPermissions)
{
  TempHome home;
  SixRoomLevel r;
  // The mask is fixed so that a new file's 0666 becomes 0644 whatever the runner's own mask is. It
  // belongs to the whole process, hence the restore at the end.
  const mode_t old_mask = umask(022);
  save_dungeon(&r.d);
  EXPECT_EQ(fs::status(home.save_file()).permissions(), fs::perms(0644)) << "as fopen makes it";
  chmod(home.save_file().c_str(), 0640);
  // 0640 differs from what the mask would give a new file, so a save that replaced the file
  // without carrying its mode over would show 0644.
  save_dungeon(&r.d);
  EXPECT_EQ(fs::status(home.save_file()).permissions(), fs::perms(0640));
  umask(old_mask);
}

TEST(SaveFile, SaveThenLoadGivesTheSameLevel)
{
  Record generated;
  // A fixed seed makes the generated level the same on each run with the same rand().
  srand(2019);
  gen_random_dungeon(&generated.d);
  Record empty({}, {}, {});
  memset(empty.d.hardness, 255, sizeof empty.d.hardness);

  struct Row {
    const char *name;
    const dungeon_t *level;
    size_t size;
  };
  // 1708 is the size with all three lists empty: 20 + 2 + 1680 and three two-byte counts. Each
  // room adds 4 bytes and each staircase 2.
  const Row rows[] = {
      {"generated level", &generated.d,
       1708u + 4u * generated.d.room_count + 2u * generated.d.upstair_count +
           2u * generated.d.downstair_count},
      {"empty lists", &empty.d, 1708u},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh directory for each row, so a save that did nothing cannot pass by loading the
    // previous row's file.
    TempHome home;
    // The cast only fits the parameter type; neither level was defined const.
    save_dungeon(const_cast<dungeon_t *>(row.level));
    const Bytes first = read_file(home.save_file());
    EXPECT_EQ(first.size(), row.size);
    Record loaded;
    load_dungeon(&loaded.d);
    EXPECT_TRUE(same_level(*row.level, loaded.d));
    save_dungeon(&loaded.d);
    EXPECT_EQ(read_file(home.save_file()), first) << "a loaded level saves byte for byte";
  }
}

/* FNV-1a in 64 bits, as published. */
uint64_t fnv1a(const uint8_t *bytes, size_t n)
{
  // The starting value is also the hash of no bytes at all. The unsigned product wraps modulo 2 to
  // the 64, which the algorithm counts on.
  uint64_t h = 0xcbf29ce484222325u;
  for (size_t i = 0; i < n; i++)
    h = (h ^ bytes[i]) * 0x100000001b3u;
  return h;
}

TEST(SaveFile, TheDigestIsThatOfTheSavedBytesAfterTheHeader)
{
  // Checks this file's own fnv1a against a known value first, so that a mismatch below points to
  // dungeon_digest.
  ASSERT_EQ(fnv1a(reinterpret_cast<const uint8_t *>("a"), 1), 0xaf63dc4c8601ec8cu)
      << "the published value for \"a\"";
  SixRoomLevel six;
  Record empty({}, {}, {});
  for (const dungeon_t *d : {&six.d, &empty.d}) {
    const Bytes bytes = serialize(*d);
    // The header takes 12 + 4 + 4 = 20 bytes, so hashing starts at the player's column.
    EXPECT_EQ(dungeon_digest(d), fnv1a(bytes.data() + 20, bytes.size() - 20));
  }
  /* Two cells swapped across the diagonal make another level. */
  const uint64_t before = dungeon_digest(&six.d);
  // The two cells hold 0x12 and 0x21. A digest that took no account of order, such as a sum, would
  // not change.
  std::swap(six.d.hardness[1][2], six.d.hardness[2][1]);
  EXPECT_NE(dungeon_digest(&six.d), before);
}

TEST(SaveFile, ParserIgnoresTheHeaderAndTrailingBytes)
{
  SixRoomLevel r;
  Bytes bytes = serialize(r.d);
  // Twelve bytes are copied, the length of the marker, so the version field after it is left for
  // the next line.
  memcpy(bytes.data(), "SOMETHING-ELSE", 12);
  bytes[15] = 7;                /* version */
  // The size now reads 0xffff06c8, far more than the file holds, so a parser that believed it
  // would refuse.
  bytes[16] = bytes[17] = 0xff; /* size */
  bytes.insert(bytes.end(), {1, 2, 3});
  Record loaded;
  ASSERT_EQ(parse(bytes, &loaded.d), nullptr);
  EXPECT_TRUE(same_level(r.d, loaded.d));
}

TEST(SaveFile, ParserRefusesEveryTruncationAndLeavesTheRecordAlone)
{
  Record r;
  srand(7);
  gen_random_dungeon(&r.d);
  const Bytes whole = serialize(r.d);
  for (size_t len = 0; len < whole.size(); len++) {
    SCOPED_TRACE(len);
    // A plain dungeon_t and not a Record: its list pointers are filler, and a destructor would try
    // to free them.
    dungeon_t untouched;
    memset(&untouched, 0x5a, sizeof untouched);
    dungeon_t d;
    // Copied with memcpy because the check below compares all bytes, padding included, which an
    // assignment need not carry over.
    memcpy(&d, &untouched, sizeof d);
    const char *why = parse(Bytes(whole.begin(), whole.begin() + static_cast<long>(len)), &d);
    ASSERT_NE(why, nullptr);
    // The reason has to speak of the data ending, so a prefix turned down on other grounds fails
    // the test.
    EXPECT_NE(strstr(why, "ends"), nullptr) << why;
    ASSERT_EQ(memcmp(&d, &untouched, sizeof d), 0);
  }
}

TEST(SaveFile, ParserRefusesCellsOffTheGrid)
{
  /* Offsets in the six-room file: player 20 and 21, the last room (76, 17,
   * 4, 4) at 1724, the up staircase at 1730, the down one at 1734. */
  struct Row {
    const char *name;
    size_t offset;
    uint8_t value;
    const char *refusal; /* null: accepted */
  };
  // The grid has columns 0 to 79 and rows 0 to 20. A last room 5 wide would reach 76 + 5 = 81, and
  // one 5 high 17 + 5 = 22, past the limits of 80 and 21. The empty room at column 80 ends at 80 +
  // 0, within the limit, so its start has to be checked as well.
  const Row rows[] = {
      {"player column 80", 20, 80, "player"},
      {"player row 21", 21, 21, "player"},
      {"player on the last cell", 20, 79, nullptr},
      {"room one column too wide", 1726, 5, "room"},
      {"room one row too high", 1727, 5, "room"},
      {"room flush with the right and bottom edges", 1725, 17, nullptr},
      {"empty room beyond the last column", 1724, 80, "room"},
      {"up staircase column 80", 1730, 80, "up staircase"},
      {"down staircase row 21", 1735, 21, "down staircase"},
      {"down staircase on the border", 1735, 20, nullptr},
      {"border cell open", 22, 0, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SixRoomLevel r;
    Bytes bytes = serialize(r.d);
    // One byte is changed in an otherwise valid file, rebuilt for each row, so the verdict rests
    // on that byte. The row handled next also needs its width, two bytes further on, set to 0.
    bytes[row.offset] = row.value;
    if (strcmp(row.name, "empty room beyond the last column") == 0)
      bytes[row.offset + 2] = 0;
    Record loaded;
    const char *why = parse(bytes, &loaded.d);
    if (row.refusal == nullptr) {
      EXPECT_EQ(why, nullptr) << why;
      // An accepted file has no reason text, and strstr must not be given null.
      continue;
    }
    ASSERT_NE(why, nullptr);
    EXPECT_NE(strstr(why, row.refusal), nullptr) << why;
    EXPECT_EQ(loaded.d.room_list, nullptr) << "nothing is handed on";
  }
}

/* A level unlike SixRoomLevel, to save over it. */
void save_other_level()
{
  // One room and one staircase of each kind make 1716 bytes against 1736, so a save that went
  // through by mistake would change the file the tests compare.
  Record other({{5, 5, 4, 3}}, {{6, 6}}, {{7, 6}});
  save_dungeon(&other.d);
}

TEST(SaveFile, FailuresReportTheirErrorAndExit255)
{
  struct Row {
    const char *name;
    bool save_dir;
    // std::function, because the damaged-file row captures the valid bytes by reference; valid
    // therefore has to outlive the table. The message makers capture nothing, so a plain function
    // pointer holds them.
    std::function<void(const TempHome &)> prepare;
    std::function<void()> action;
    std::string (*message)(const TempHome &);
  };
  SixRoomLevel level;
  const Bytes valid = serialize(level.d);
  auto load = [] {
    Record r;
    load_dungeon(&r.d);
  };
  const Row rows[] = {
      {"save without .qovarn", false, [](const TempHome &) {}, save_other_level,
       [](const TempHome &h) { return "Cannot open file: " + h.save_file() + "\n"; }},
      {"load without a save file", true, [](const TempHome &) {}, load,
       [](const TempHome &h) { return "Cannot open file: " + h.save_file() + "\n"; }},
      {"load a damaged file", true,
       [&](const TempHome &h) { write_file(h.save_file(), Bytes(valid.begin(), valid.end() - 9)); },
       load,
       [](const TempHome &h) {
         // The file was cut by nine bytes: the eight of staircase data and the last room's height,
         // which puts the end inside the room list.
         return "Cannot load file: " + h.save_file() + ": the file ends inside the room list\n";
       }},
      {"load a directory", true, [](const TempHome &h) { fs::create_directory(h.save_file()); },
       load,
       [](const TempHome &h) {
         return "Cannot open file: " + h.save_file() +
                "\nIt is a directory, not a saved level: move it away or remove it.\n";
       }},
      {"save over a directory", true,
       [](const TempHome &h) {
         fs::create_directory(h.save_file());
         // With a file inside, the directory can be neither replaced by a rename nor taken away by
         // rmdir.
         write_file(h.save_file() + "/keep", {1});
       },
       save_other_level,
       [](const TempHome &h) { return "Cannot open file: " + h.save_file() + "\n"; }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TempHome home(row.save_dir);
    // Runs in the test process, so the child forked below finds the directory already prepared.
    row.prepare(home);
    // The action runs in the child, whose exit leaves the loop going. The pattern is anchored at
    // the start but not at the end, since a message may go on with advice, as for a missing
    // folder.
    EXPECT_EXIT(row.action(), testing::ExitedWithCode(255),
                "^Error: " + escape_regex(row.message(home)));
  }
}

TEST(SaveFile, UnsetHomeIsReported)
{
  TempHome home;
  // Has to come after TempHome has set HOME; the old value returns when home is destroyed.
  unsetenv("HOME");
  EXPECT_EXIT(save_other_level(), testing::ExitedWithCode(255), "^Error: HOME is not set");
}

TEST(SaveFile, ReadOnlySaveFileIsRefusedAndKept)
{
  /* A save file its owner made read-only is not replaced, even though the
   * directory would let a new file be renamed over it. Root may write any
   * file, so the save runs as nobody when the tests run as root. */
  TempHome home;
  SixRoomLevel r;
  save_dungeon(&r.d);
  const Bytes before = read_file(home.save_file());
  ASSERT_EQ(chmod(home.save_file().c_str(), 0444), 0);
  // Others may now pass through the home directory and create files in the save folder, so for the
  // plain user the file's own mode is what is left to stop the save.
  ASSERT_EQ(chmod(fs::path(home.save_dir()).parent_path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(home.save_dir().c_str(), 0777), 0);

  auto save_as_a_plain_user = [] {
    // The group goes first: after setuid the process is no longer root and could not change it. If
    // either call fails, abort ends the child by a signal, which does not count as exit code 255.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      abort();
    save_other_level();
  };
  EXPECT_EXIT(save_as_a_plain_user(), testing::ExitedWithCode(255),
              "^Error: Cannot open file: " + escape_regex(home.save_file()) + "\n");
  EXPECT_EQ(read_file(home.save_file()), before);
  // A refused save must not leave a temporary file either.
  EXPECT_EQ(std::distance(fs::directory_iterator(home.save_dir()), fs::directory_iterator()), 1);
}

TEST(SaveFile, APathIsShownEscaped)
{
  /* HOME is the user's, and its bytes reach the terminal with the error. */
  TempDir dir;
  // A newline would break the error line in two, and the escape sequence would clear the screen.
  // The save folder is not made, so the save fails and prints the path.
  const std::string home = dir.path() + "/x\n\033[2J";
  fs::create_directory(home);
  // Declared after dir, so HOME is put back before the directory is removed.
  ScopedHome scoped(home);
  // Escaped twice: the controls are spelled out as the program should print them, then the
  // backslashes and dots are quoted for the pattern.
  const std::string folder = escape_regex(dir.path() + "/x\\n\\033[2J/.qovarn");
  EXPECT_EXIT(save_other_level(), testing::ExitedWithCode(255),
              "^Error: Cannot open file: " + folder + "/dungeon\nThe folder " + folder +
                  " is missing: mkdir -p " + folder + " makes it\\.\n$");
}

/* Whether path, a directory, takes unnamed files. */
bool takes_unnamed_files(const std::string &path)
{
  // Tries the real call on the given directory, as support depends on the file system. The probe
  // has no name, so closing it leaves nothing to clean up.
  const int fd = open(path.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd >= 0)
    close(fd);
  return fd >= 0;
}

TEST(SaveFile, ASaveKilledMidwayLeavesNothingBehind)
{
  TempHome home;
  SixRoomLevel r;
  save_dungeon(&r.d);
  const Bytes before = read_file(home.save_file());
#ifdef QOVARN_UNNAMED_FILES_REFUSED
  GTEST_SKIP() << "a named file is all that is left where unnamed ones are refused";
#endif
  // Asks about the very folder the save uses, since another directory could be on a different file
  // system.
  if (!takes_unnamed_files(home.save_dir()))
    GTEST_SKIP() << "the file system here has no unnamed files";

  /* A file size limit whose signal kills the save in its first write. */
  auto save_under_a_size_limit = [] {
    // SIGXFSZ dumps core by default; a limit of zero prevents that.
    const rlimit no_core = {.rlim_cur = 0, .rlim_max = 0};
    // 100 bytes is well below the 1716 of the other level. The limits are set in the child, so
    // later tests keep theirs.
    const rlimit small = {.rlim_cur = 100, .rlim_max = 100};
    setrlimit(RLIMIT_CORE, &no_core);
    setrlimit(RLIMIT_FSIZE, &small);
    save_other_level();
  };
  // The empty pattern accepts any error output: a killed process has no chance to report.
  EXPECT_EXIT(save_under_a_size_limit(), testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(read_file(home.save_file()), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(home.save_dir()), fs::directory_iterator()), 1)
      << "nothing of the new file is left";
}

TEST(SaveFile, FailedSaveKeepsThePreviousSave)
{
  TempHome home;
  SixRoomLevel r;
  save_dungeon(&r.d);
  const Bytes before = read_file(home.save_file());

  /* A file size limit of 100 bytes makes the write of the new file fail,
   * as a full disk would. */
  auto save_on_a_full_disk = [] {
    // With the signal ignored, a write past the limit returns an error instead of killing the
    // process, so the save's own failure path runs and can clean up.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small = {.rlim_cur = 100, .rlim_max = 100};
    setrlimit(RLIMIT_FSIZE, &small);
    save_other_level();
  };
  // The system's reason ends the message, which shows that the error of the failed write survives
  // the cleanup.
  EXPECT_EXIT(save_on_a_full_disk(), testing::ExitedWithCode(255),
              "^Error: Cannot write file: " + escape_regex(home.save_file()) +
                  ": File too large\n");
  EXPECT_EQ(read_file(home.save_file()), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(home.save_dir()), fs::directory_iterator()), 1)
      << "the half-written file is removed";
}

} // namespace
