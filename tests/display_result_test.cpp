/*
 * The end screens: the banners' layout, checked on the strings themselves,
 * and the two screens drawn by the screen probe in a real terminal over a
 * screen full of text, read back row by row.
 */

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "display_result.h"
#include "temp_dir.h"
#include "tmux_screen.h"

namespace {

const std::string PROBE = std::string(QOVARN_BIN_DIR) + "/screen_probe";
const std::string PROMPT = "Press any key to exit.";
constexpr int PROMPT_COLUMN = 29; /* (80 - 22) / 2 */
constexpr int BANNER_ROWS = 23;
constexpr int COLUMNS = 80;

struct Box {
  const char *word;
  int left, right, top, bottom; /* inclusive */
};

struct Banner {
  const char *name;
  const char *const *rows;
  int first_drawn, last_drawn; /* every other row is blank */
  Box words[2];
};

const Banner BANNERS[] = {
    {"win", win_string, 3, 19, {{"you", 0, 34, 6, 19}, {"win", 38, 78, 3, 16}}},
    {"lose", lose_string, 2, 19, {{"you", 4, 38, 6, 19}, {"lose", 42, 75, 2, 16}}},
};

/* What the probe writes on every screen row before an end screen. */
std::string filled_row(int r)
{
  std::string row;
  for (int c = 0; c < COLUMNS; c++) {
    row += static_cast<char>('a' + (r + c) % 26);
  }
  return row;
}

} // namespace

TEST(Banners, FillTheirRowsAndKeepTheWordsInTheirBoxes)
{
  EXPECT_STREQ(instruction, "Press any key to exit.");
  for (const Banner &b : BANNERS) {
    SCOPED_TRACE(b.name);
    /* Where the asterisks of each word actually stand. */
    int left[2] = {COLUMNS, COLUMNS}, right[2] = {-1, -1};
    int top[2] = {BANNER_ROWS, BANNER_ROWS}, bottom[2] = {-1, -1};
    for (int r = 0; r < BANNER_ROWS; r++) {
      SCOPED_TRACE("row " + std::to_string(r));
      ASSERT_NE(b.rows[r], nullptr);
      const std::string row = b.rows[r];
      ASSERT_EQ(row.size(), static_cast<size_t>(COLUMNS));
      EXPECT_EQ(row.find_first_not_of(" *"), std::string::npos);
      bool drawn = b.first_drawn <= r && r <= b.last_drawn;
      if (!drawn) {
        EXPECT_EQ(row, std::string(COLUMNS, ' '));
      }
      for (int c = 0; c < COLUMNS; c++) {
        if (row[c] != '*') {
          continue;
        }
        int w = c < b.words[1].left ? 0 : 1;
        const Box &box = b.words[w];
        EXPECT_TRUE(box.left <= c && c <= box.right && box.top <= r && r <= box.bottom)
            << "asterisk at column " << c << " outside the box of \"" << box.word << "\"";
        left[w] = std::min(left[w], c);
        right[w] = std::max(right[w], c);
        top[w] = std::min(top[w], r);
        bottom[w] = std::max(bottom[w], r);
      }
    }
    /* Each word reaches every side of its box. */
    for (int w = 0; w < 2; w++) {
      const Box &box = b.words[w];
      SCOPED_TRACE(box.word);
      EXPECT_EQ(left[w], box.left);
      EXPECT_EQ(right[w], box.right);
      EXPECT_EQ(top[w], box.top);
      EXPECT_EQ(bottom[w], box.bottom);
    }
  }
}

TEST(EndScreens, ShowBannerAndPromptThenReturnAfterOneKey)
{
  struct Case {
    const char *name;
    const char *step;
    const char *key; /* tmux's name for the key that ends the screen */
  };
  const Case cases[] = {
      {"win, letter", "win", "q"},
      {"win, arrow", "win", "Up"},
      {"lose, function key", "lose", "F5"},
      {"lose, arrow", "lose", "Left"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    bool win = std::string(k.step) == "win";
    /* Every banner row overwrites its screen row whole. On the last row the
     * win screen, which clears first, shows the prompt alone; the lose
     * screen leaves the text left and right of it. */
    Screen want;
    for (int r = 0; r < BANNER_ROWS; r++) {
      want.push_back((win ? win_string : lose_string)[r]);
    }
    want.push_back(win ? std::string(COLUMNS, ' ') : filled_row(BANNER_ROWS));
    want[BANNER_ROWS].replace(PROMPT_COLUMN, PROMPT.size(), PROMPT);

    TmuxScreen term({PROBE, k.step, "report"});
    std::string report = term.dir() + "/report";
    Screen got = term.wait_for(want);
    EXPECT_TRUE(screen_is(got, want)) << term.error_output();
    if (win) {
      for (int r : {0, 1, 2, 20, 21, 22}) {
        EXPECT_EQ(got[r], std::string(COLUMNS, ' ')) << "screen row " << r;
      }
    } else {
      EXPECT_NE(got[2].find('*'), std::string::npos);
    }

    /* The probe reads one more key once the screen returns: it must be the
     * second key sent, not what is left of the first. */
    term.send_keys({k.key});
    term.send_keys({"x"});
    const std::optional<int> status = term.wait_for_exit();
    ASSERT_TRUE(status) << "the end screen took more than one key";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_text(report), "next key x\n");
    EXPECT_EQ(term.error_output(), "");
  }
}
