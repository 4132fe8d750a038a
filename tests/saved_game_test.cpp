/*
 * The saved game's file: what is written reads back the same, for a game
 * on a generated level and one on the saved level; a damaged file is
 * refused with the line or the fault named and left as it was; a failed
 * write keeps the saved game before it.
 */
#include "saved_game.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game_level.h"
#include "game_rules.h"
#include "game_snapshot.h"
#include "keys.h"
#include "save_file.h"
#include "temp_dir.h"

namespace {

/* A small level whose bytes differ from place to place: a room, a
 * staircase each way, hardness rising along the rows. */
std::string level_bytes()
{
  // The level starts zeroed, so the lists and counts not set below stay empty.
  dungeon_t d = {};
  for (int y = 0; y < MAP_HEIGHT; y++) {
    // The values run from 1 to 254 and begin again, so neither 0 nor 255 is put in: cell 253 gets
    // 254 and cell 254 gets 1.
    for (int x = 0; x < MAP_WIDTH; x++)
      d.hardness[y][x] = static_cast<uint8_t>(1 + (y * MAP_WIDTH + x) % 254);
  }
  room_t room = {.x = 3, .y = 4, .w = 5, .h = 6};
  position_t up = {.x = 4, .y = 5};
  position_t down = {.x = 6, .y = 7};
  // The lists point at variables on this function's stack, so they must outlive the write below,
  // and the level must not be handed to free_dungeon.
  d.room_list = &room;
  d.room_count = 1;
  d.upstair_list = &up;
  d.upstair_count = 1;
  d.downstair_list = &down;
  d.downstair_count = 1;
  d.player_pos = {.x = 5, .y = 6};
  char *bytes = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&bytes, &len);
  EXPECT_TRUE(write_dungeon(f, &d));
  // The stream sets bytes and len for good only when it is flushed or closed, so the close comes
  // before they are read.
  fclose(f);
  // The length is given because the level holds zero bytes, at which a plain C string would end.
  std::string out(bytes, len);
  // A memory stream leaves its buffer to the caller, to be released with free once the stream is
  // closed.
  free(bytes);
  return out;
}

uint64_t digest_of(const std::string &bytes)
{
  dungeon_t d = {};
  // The parser answers null when the bytes are good and an error text otherwise, so a refused
  // level shows here and not as a wrong digest later.
  EXPECT_EQ(parse_dungeon(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &d),
            nullptr);
  // The digest is taken from the parsed level, not the raw bytes, and so must be computed before
  // the level is freed.
  const uint64_t digest = dungeon_digest(&d);
  free_dungeon(&d);
  return digest;
}

/* A saved game of seed 0x01020304 with a few keys, on the saved level
 * when load is set; saved_game_free releases it. */
saved_game_t make_save(bool load)
{
  // The key 0x0102 does not fit in one byte, so a writer or reader that cut keys down to a char
  // would lose its upper half and be found out.
  const int32_t keys[] = {'l', 'j', 0x0102, '.'};
  saved_game_t s = {};
  s.game.version = RECORDING_VERSION;
  s.game.rules = RULES_LATEST;
  // Its four bytes all differ, so a seed cut short or with its bytes swapped cannot compare equal.
  s.game.seed = 0x01020304;
  s.game.monsters = 7;
  s.game.key_count = 4;
  // The keys are copied to the heap because the record is returned and outlives the array above.
  s.game.keys = static_cast<int32_t *>(malloc(sizeof keys));
  memcpy(s.game.keys, keys, sizeof keys);
  s.reveal = load; /* one of each */
  if (load) {
    const std::string bytes = level_bytes();
    s.game.load = true;
    s.game.has_digest = true;
    // The digest and the level kept below come from the same bytes. A reader compares the two, so
    // changing one without the other makes a save that is refused.
    s.game.digest = digest_of(bytes);
    s.level_size = bytes.size();
    s.level = static_cast<uint8_t *>(malloc(bytes.size()));
    memcpy(s.level, bytes.data(), bytes.size());
  }
  return s;
}

std::string written(const TempDir &dir, bool load)
{
  // The record is made, saved as "game" in the test's folder and released again; just the text of
  // the file comes back. A second call with the same folder replaces the first file.
  saved_game_t s = make_save(load);
  const std::string path = dir.path() + "/game";
  char error[256] = "";
  EXPECT_TRUE(saved_game_write(path.c_str(), &s, error, sizeof error)) << error;
  saved_game_free(&s);
  return read_text(path);
}

TEST(SavedGame, WhatIsWrittenReadsBackTheSame)
{
  for (bool load : {false, true}) {
    SCOPED_TRACE(load ? "on the saved level" : "on a generated level");
    TempDir dir;
    const std::string text = written(dir, load);
    // A save without a state has header 1, while the saves of saved_with_state, which have one,
    // begin with header 2. The level line stands in the head just when the game was played on the
    // saved level.
    const std::string head = std::string("qovarn-saved-game 1\nkeys 4\nreveal ") +
                             (load ? "yes\n" : "no\n") +
                             (load ? "level " + std::to_string(level_bytes().size()) + "\n" : "");
    EXPECT_EQ(text.substr(0, head.size()), head);

    // The record is left unset on purpose of the read: whatever is checked below has to come from
    // saved_game_read.
    saved_game_t back;
    char error[512] = "";
    // A failed read ends the test here, since the checks below follow pointers in the record.
    ASSERT_EQ(saved_game_read((dir.path() + "/game").c_str(), &back, error, sizeof error),
              SAVED_GAME_READ)
        << error;
    // The record to compare with is made anew, as the one that was written has already been
    // released.
    saved_game_t want = make_save(load);
    EXPECT_EQ(back.game.seed, want.game.seed);
    EXPECT_EQ(back.game.monsters, 7u);
    EXPECT_FALSE(back.game.finished);
    // The first list is as long as the count that was read, so a key lost or added shows as well
    // as a changed one.
    EXPECT_EQ(std::vector<int32_t>(back.game.keys, back.game.keys + back.game.key_count),
              std::vector<int32_t>(want.game.keys, want.game.keys + 4));
    EXPECT_EQ(back.game.load, load);
    EXPECT_EQ(back.reveal, load);
    // On a generated level the expected digest is the 0 that make_save leaves, so the reader must
    // give 0 there too.
    EXPECT_EQ(back.game.digest, want.game.digest);
    // The bytes are compared with their lengths, zeros included. On a generated level the expected
    // side is empty, so no level may come back.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(back.level), back.level_size),
              std::string(reinterpret_cast<char *>(want.level), want.level_size));
    saved_game_free(&back);
    saved_game_free(&want);
  }
}

TEST(SavedGame, TheLevelIsItsBytesInLinesOfHexadecimalDigits)
{
  TempDir dir;
  const std::string text = written(dir, true);
  const size_t size = level_bytes().size();
  const size_t at = text.find("level " + std::to_string(size) + "\n");
  ASSERT_NE(at, std::string::npos);
  // The level's digits begin just after the newline that ends its "level N" line.
  size_t line = text.find('\n', at) + 1;
  /* The level's bytes begin with its marker, "QOVARN-S2019", and version 0. */
  EXPECT_EQ(text.substr(line, 32), "514f5641524e2d533230313900000000");
  size_t digits = 0;
  // The count of lines is rounded up: 70 bytes would take (70 + 31) / 32 = 3 lines, and 64 bytes
  // exactly 2.
  for (size_t lines = 0; lines < (size + 31) / 32; lines++) {
    const size_t end = text.find('\n', line);
    const size_t len = end - line;
    // A full line has 64 digits for 32 bytes. The last has two for each byte left: with 70 bytes,
    // 6 are left and make 12 digits. When nothing is left over, the last line is a full one, not
    // an empty one.
    EXPECT_EQ(len, lines + 1 < (size + 31) / 32 ? 64u : 2 * (size % 32 == 0 ? 32 : size % 32));
    // The first character that is no lower-case digit must be the newline itself, so a space or a
    // capital letter within the line fails.
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef", line), end);
    digits += len;
    line = end + 1;
  }
  // Each byte is two digits, so the lines together hold the whole level and nothing more.
  EXPECT_EQ(digits, 2 * size);
  // After the last level line, line stands at the start of the recording, with no blank line
  // between.
  EXPECT_EQ(text.compare(line, strlen(RECORDING_HEADER), RECORDING_HEADER), 0)
      << "the recording follows";
}

/* text with the first from replaced by to. */
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
  const size_t at = text.find(from);
  // A text that is not found fails the test, since the row would otherwise try an undamaged file.
  // The failure does not stop the run: the text comes back unchanged.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

TEST(SavedGame, ADamagedFileIsRefusedAndLeftAsItWas)
{
  TempDir dir;
  // Both saves go to the same path and the second replaces the first, but their texts are kept
  // here, and each row writes its own file from them.
  const std::string generated = written(dir, false);
  const std::string saved_level = written(dir, true);
  // This is the whole "level N" line with its newline, so a row can swap it without touching the
  // digits after it. Its first 6 characters are "level ", which the row with a leading zero cuts
  // off.
  const std::string hardness_line = "level " + std::to_string(level_bytes().size()) + "\n";
  struct Row {
    const char *name;
    // Each row damages one thing. Turning "0506" into "0507", for one, keeps the length of the
    // line and the digits valid, so nothing but the comparison with the recording's digest can
    // refuse it.
    std::string text;
    // This is just the start of what follows the path, as the message may go on.
    const char *error; /* after the path */
  } rows[] = {
      {"another header", replaced(generated, "qovarn-saved-game 1", "qovarn-saved-game 3"),
       " is damaged at line 1: expected the header \"qovarn-saved-game 2\" (or version 1)"},
      {"a damaged recording: a state in a version-1 game",
       replaced(generated, "reveal no\n", "reveal no\nstate 2\n"),
       " is damaged at line 4: expected the header \"qovarn-recording 3 "},
      {"an empty file", "", " is damaged at line 1: expected the header"},
      {"no view", replaced(generated, "reveal no", "reveal"),
       " is damaged at line 3: expected \"reveal yes\" or \"reveal no\""},
      {"no key count", replaced(generated, "keys 4", "keys four"),
       " is damaged at line 2: expected \"keys N\""},
      {"a key count with a leading zero", replaced(generated, "keys 4", "keys 04"),
       " is damaged at line 2: expected \"keys N\""},
      {"a level size with a leading zero",
       replaced(saved_level, hardness_line, "level 0" + hardness_line.substr(6)),
       " is damaged at line 4: expected \"level N\" of 1708 to 525988 bytes"},
      {"a key cut off the end", generated.substr(0, generated.size() - 7),
       " is damaged: its recording holds another number of keys than it says: it was cut short"},
      {"a game played to its end", generated + "end\n",
       " is damaged: its recording ends with \"end\""},
      {"a level too short for one", replaced(saved_level, hardness_line, "level 20\n"),
       " is damaged at line 4: expected \"level N\" of 1708 to 525988 bytes"},
      {"a level line of the wrong length", replaced(saved_level, "514f", "514"),
       " is damaged at line 5: expected a line of the level"},
      {"a digit that is not hexadecimal", replaced(saved_level, "514f", "514g"),
       " is damaged at line 5: expected a line of the level"},
      {"upper-case digits", replaced(saved_level, "4f", "4F"),
       " is damaged at line 5: expected a line of the level"},
      {"a level changed after the game", replaced(saved_level, "0506", "0507"),
       " is damaged: its level is not the one its recording was played on"},
      {"a recording on the saved level without its level",
       replaced(generated, "level new", "level saved 0123456789abcdef"),
       " is damaged: its recording and its level disagree"},
      {"a damaged recording", replaced(generated, "monsters 7", "monsters seven"),
       " is damaged at line 6: expected \"monsters N\""},
  };
  const std::string path = dir.path() + "/game";
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    write_text(path, r.text);
    // The record has held a game and been released before it is read into, so the reader is tried
    // on a used record.
    saved_game_t s = make_save(false);
    saved_game_free(&s);
    char error[512] = "";
    // A damaged file must be told from a missing one, which gives SAVED_GAME_NONE.
    EXPECT_EQ(saved_game_read(path.c_str(), &s, error, sizeof error), SAVED_GAME_REFUSED);
    // Searching backwards from position 0 asks whether the name begins with these words. Faults
    // within the recording are told as "recording" and the path, the others as "the saved game"
    // and the path, so a row's name decides which is expected and cannot be changed freely.
    const std::string prefix = std::string(r.name).rfind("a damaged recording", 0) == 0
                                   ? "recording " + path
                                   : "the saved game " + path;
    // Just as many characters as are expected get compared; a message that is too short gives a
    // shorter piece and fails.
    EXPECT_EQ(std::string(error).substr(0, prefix.size() + strlen(r.error)), prefix + r.error);
    // After a refusal the record holds no keys and no level, so the caller has nothing to release,
    // even when the fault came after some of it was read.
    EXPECT_EQ(s.game.keys, nullptr);
    EXPECT_EQ(s.level, nullptr);
    EXPECT_EQ(read_text(path), r.text);
  }
}

/* The saved game of seed 5 with 3 monsters after keys, with its state
 * (the player has seen nothing yet; the log is empty). */
std::string saved_with_state(const TempDir &dir, const std::vector<int> &keys)
{
  game_t g;
  saved_game_t s;
  // The game that is played and the record that is saved are started with the same seed and number
  // of monsters, so that the state and the recording tell of one game.
  EXPECT_TRUE(game_start(&g, 5, 3, false));
  EXPECT_TRUE(saved_game_begin(&s, RULES_LATEST, 5, 3, nullptr));
  // Each key goes to both: the game takes it as a command and the recording keeps it. Leaving out
  // either would make the state and the recording disagree.
  for (int k : keys) {
    game_command(&g, command_for_key(k));
    EXPECT_TRUE(saved_game_add_key(&s, k));
  }
  map_memory_t memory;
  map_memory_init(&memory);
  const message_log_t log = {};
  char *text = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&text, &size);
  EXPECT_TRUE(game_snapshot_write(f, &g, &memory, &log, told(g).text, false));
  // The snapshot's text and size are final only once the stream is closed, so this comes before
  // they are handed to the record.
  fclose(f);
  saved_game_set_state(&s, text, size);
  const std::string path = dir.path() + "/game";
  char error[256] = "";
  EXPECT_TRUE(saved_game_write(path.c_str(), &s, error, sizeof error)) << error;
  saved_game_free(&s);
  game_end(&g);
  return read_text(path);
}

TEST(SavedGame, ItsStateIsReadWhole)
{
  TempDir dir;
  const std::string good = saved_with_state(dir, {'.', '.'});
  // The 20 characters are the header with its newline, so "2" is the whole version. With another
  // layout the positions found below would mean nothing.
  ASSERT_EQ(good.compare(0, 20, "qovarn-saved-game 2\n"), 0);
  // The newline before the word makes sure it starts a line; adding 1 steps over that newline.
  const size_t state_at = good.find("\nstate ") + 1;
  // Skipping the 6 characters of "state " leaves the number, and the conversion stops at the end
  // of the line.
  const size_t state_size = std::stoul(good.substr(state_at + 6));
  const std::string state_line = good.substr(state_at, good.find('\n', state_at) - state_at);
  // With a newline on either side this matches a whole line. The state comes before the recording,
  // so replacing the first match changes the state's rules and leaves the recording's.
  const std::string latest = "\nrules " + std::to_string(RULES_LATEST) + "\n";
  struct Row {
    const char *name;
    // A change that keeps the length, such as "depth 1" to "depth 0", leaves the state's size
    // right. "turns 2" to "turns 201" adds two characters, so that row raises the size by 2 as
    // well; otherwise the file would be refused for its size before its turns were looked at.
    std::string text;
    const char *error; /* after the path */
  } rows[] = {
      {"a state longer than what follows",
       replaced(good, state_line, "state " + std::to_string(state_size + 4000)),
       " is damaged at line 4: its state is cut short"},
      {"a state one byte short, ending inside a line",
       replaced(good, state_line, "state " + std::to_string(state_size - 1)),
       " is damaged at line 4: its state is cut short"},
      {"a state of no bytes", replaced(good, state_line, "state 0"),
       " is damaged at line 4: expected \"state N\""},
      /* Its lines are counted in the file's. */
      {"a damaged field of the state", replaced(good, "\ndepth 1\n", "\ndepth 0\n"),
       " is damaged at line 7: expected \"depth N\""},
      {"a state under other rules than its recording", replaced(good, latest, "\nrules 1\n"),
       " is damaged: its state is played under other rules than its recording"},
      {"a state under rules to come", replaced(good, latest, "\nrules 4\n"),
       " is damaged at line 5: its rules are not ones this qovarn knows"},
      /* Two keys, each a run at most. */
      {"more turns than its keys can take",
       replaced(replaced(good, "\nturns 2\n", "\nturns 201\n"), state_line,
                "state " + std::to_string(state_size + 2)),
       " is damaged: its state has taken more turns than its recording's keys can"},
  };
  const std::string path = dir.path() + "/game";
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    write_text(path, r.text);
    saved_game_t s;
    char error[512] = "";
    EXPECT_EQ(saved_game_read(path.c_str(), &s, error, sizeof error), SAVED_GAME_REFUSED);
    // "the saved game " has 15 characters; with the path and the row's text that is the whole
    // piece compared.
    EXPECT_EQ(std::string(error).substr(0, 15 + path.size() + strlen(r.error)),
              "the saved game " + path + r.error);
    EXPECT_EQ(s.state, nullptr);
    EXPECT_EQ(read_text(path), r.text);
  }
  /* The recording's lines are numbered after the state's. */
  write_text(path, replaced(good, "monsters 3\nlevel", "monsters three\nlevel"));
  saved_game_t s;
  char error[512] = "";
  ASSERT_EQ(saved_game_read(path.c_str(), &s, error, sizeof error), SAVED_GAME_REFUSED);
  // The expected number is worked out from the undamaged text: lines count from 1, and each
  // newline before the damaged line adds one. The "level" after "monsters 3" picks the line in the
  // recording.
  size_t line = 1;
  for (size_t i = 0; i < good.find("monsters 3\nlevel"); i++)
    line += good[i] == '\n';
  EXPECT_NE(std::string(error).find("at line " + std::to_string(line) + ":"), std::string::npos)
      << error;
}

TEST(SavedGame, NoFileIsNoSavedGameAndRemovingIt)
{
  TempDir dir;
  const std::string path = dir.path() + "/game";
  saved_game_t s;
  char error[256] = "";
  // A missing file is an answer of its own, neither a refusal nor a game.
  EXPECT_EQ(saved_game_read(path.c_str(), &s, error, sizeof error), SAVED_GAME_NONE);
  // Removing what is not there succeeds, so a caller need not look first.
  EXPECT_TRUE(saved_game_remove(path.c_str(), nullptr, error, sizeof error)) << "nothing to remove";

  written(dir, false);
  EXPECT_TRUE(saved_game_remove(path.c_str(), nullptr, error, sizeof error)) << error;
  EXPECT_EQ(saved_game_read(path.c_str(), &s, error, sizeof error), SAVED_GAME_NONE);
}

/* A symbolic link in the saved game's place is followed: a save writes
 * the file it names, the game over removes that file, and the link stays
 * for the next game, which is saved through it as a new one. */
TEST(SavedGame, ALinkInItsPlaceIsFollowedAndStays)
{
  TempDir dir;
  const std::string path = dir.path() + "/game";
  const std::string kept = dir.path() + "/kept/game";
  std::filesystem::create_directory(dir.path() + "/kept");
  // The target is read from the link's own folder, so it names the file in "kept". That file does
  // not exist yet, and the link points at nothing.
  ASSERT_EQ(symlink("kept/game", path.c_str()), 0);
  saved_game_t s = make_save(false);
  char error[256] = "";
  // A new save goes through a link that points at nothing; the next one is turned down because the
  // file is now there.
  ASSERT_TRUE(saved_game_write_new(path.c_str(), &s, error, sizeof error)) << error;
  EXPECT_FALSE(saved_game_write_new(path.c_str(), &s, error, sizeof error));
  // The view is changed so that the second save can be told from the first in the file.
  s.reveal = true;
  ASSERT_TRUE(saved_game_write(path.c_str(), &s, error, sizeof error)) << error;
  // Renaming a finished file onto the link's own path would have put a plain file in its place.
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  const std::string text = read_text(kept);
  EXPECT_NE(text.find("reveal yes"), std::string::npos) << "the file it names holds the last save";
  saved_game_t back;
  ASSERT_EQ(saved_game_read(path.c_str(), &back, error, sizeof error), SAVED_GAME_READ) << error;
  saved_game_free(&back);
  EXPECT_TRUE(saved_game_remove(path.c_str(), nullptr, error, sizeof error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_FALSE(std::filesystem::exists(kept));
  // A link whose file is gone reads as no saved game, just like an empty place.
  EXPECT_EQ(saved_game_read(path.c_str(), &back, error, sizeof error), SAVED_GAME_NONE);
  ASSERT_TRUE(saved_game_write_new(path.c_str(), &s, error, sizeof error)) << error;
  // The record has not changed since the last save, so the new file must hold the same text.
  EXPECT_EQ(read_text(kept), text);
  saved_game_free(&s);
}

TEST(SavedGame, TheDirectoryIsMadeWhenMissing)
{
  TempDir dir;
  const std::string path = dir.save_dir() + "/game";
  saved_game_t s = make_save(false);
  char error[256] = "";
  EXPECT_TRUE(saved_game_write(path.c_str(), &s, error, sizeof error)) << error;
  saved_game_free(&s);
  // The second save goes to another path, in the test's folder itself. Equal texts show that the
  // file depends on the record alone, not on where it was written.
  EXPECT_EQ(read_text(path), written(dir, false));
}

TEST(SavedGame, AFailedWriteKeepsTheSavedGameBefore)
{
  TempDir dir;
  const std::string path = dir.path() + "/game";
  const std::string before = written(dir, false);
  // The limit below holds for the process that sets it, so a child takes it and the test's own
  // process can still write.
  const pid_t pid = fork();
  if (pid == 0) {
    /* A file-size limit below the new file's size: the write fails. */
    signal(SIGXFSZ, SIG_IGN);
    // The level alone is at least 1708 bytes, written as two digits each, so 100 bytes are passed
    // early. With the signal ignored, the write fails with EFBIG instead of ending the child.
    const rlimit limit = {.rlim_cur = 100, .rlim_max = 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    saved_game_t s = make_save(true);
    char error[256] = "";
    const bool saved = saved_game_write(path.c_str(), &s, error, sizeof error);
    // The result travels as the exit status, since the parent does not see checks made in the
    // child. Leaving by _exit keeps the child from running on into the parent's tests or flushing
    // its buffers.
    _exit(!saved && strcmp(error, strerror(EFBIG)) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and fails here too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_text(path), before);
}

} // namespace
