/*
 * The message log: a ring of the last messages, oldest first, repeats
 * counted on the newest, and the line the history screen shows for each.
 */
#include "message_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> lines(const message_log_t &log)
{
  std::vector<std::string> out;
  for (uint32_t i = 0; i < log.count; i++) {
    char line[MESSAGE_SIZE];
    message_log_line(message_log_entry(&log, i), line, sizeof line);
    out.push_back(line);
  }
  return out;
}

TEST(MessageLog, KeepsTheLastMessagesOldestFirstPastAWrap)
{
  /* 60 messages into 50 places: the ring wraps, and the first ten go. */
  message_log_t log = {};
  for (int i = 1; i <= 60; i++)
    message_log_add(&log, ("message " + std::to_string(i)).c_str());
  const std::vector<std::string> got = lines(log);
  ASSERT_EQ(got.size(), static_cast<size_t>(MESSAGE_LOG_SIZE));
  EXPECT_EQ(got.front(), "message 11");
  EXPECT_EQ(got[39], "message 50");
  EXPECT_EQ(got.back(), "message 60");
}

TEST(MessageLog, ARepeatIsCountedOnTheNewestAndAnEmptyTextIsNoMessage)
{
  message_log_t log = {};
  for (const char *text : {"Rock blocks the way.", "Rock blocks the way.", "", "You rest.",
                           "Rock blocks the way.", "Rock blocks the way.", "Rock blocks the way."})
    message_log_add(&log, text);
  EXPECT_EQ(lines(log), (std::vector<std::string>{"Rock blocks the way. (x2)", "You rest.",
                                                  "Rock blocks the way. (x3)"}));
}

TEST(MessageLog, AFullLineGivesWayToItsCount)
{
  message_log_t log = {};
  const std::string full(MESSAGE_SIZE - 1, 'm');
  message_log_add(&log, full.c_str());
  message_log_add(&log, (full + "longer than a line").c_str()); /* cut to the same line */
  const std::vector<std::string> got = lines(log);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], full.substr(0, full.size() - 5) + " (x2)");
}

} // namespace
