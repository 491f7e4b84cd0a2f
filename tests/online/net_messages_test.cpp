// The room's messages: each kind written and read back the same, and text
// that is not a message refused.
#include <gtest/gtest.h>

#include <string>

#include "online/protocol/net_messages.h"

namespace {

TEST(NetMessages, DeviceMessagesReadBackAsWritten) {
  const char* const texts[] = {
      "key q", "key \\e", "key {up}", "key \\s", "key \\r",
      "game 0", "game 2 QUAS OPKL CVXZ BNM,",
      "hash 36 00000000deadbeef",
  };
  for (const char* text : texts) {
    DeviceMessage message;
    std::string error;
    ASSERT_TRUE(ParseDeviceMessage(text, message, error)) << text;
    EXPECT_EQ(FormatDeviceMessage(message), text);
  }
}

TEST(NetMessages, RelayMessagesReadBackAsWritten) {
  const char* const texts[] = {
      "welcome 1 11:59:59.99", "welcome watch 23:59:59.80", "tick 1", "tick 99 q {f1} \\e",
      "holders 127.0.0.1 - 10.0.0.2 -", "stop 40 the host left",
  };
  for (const char* text : texts) {
    RelayMessage message;
    std::string error;
    ASSERT_TRUE(ParseRelayMessage(text, message, error)) << text;
    EXPECT_EQ(FormatRelayMessage(message), text);
  }
}

TEST(NetMessages, WhatIsNotAMessageIsRefused) {
  const std::string device[] = {
      "", "key", "key qq", "key q ", "key  q", "key \\x00", "keys q", "game", "game 5",
      "game 1 QU", "game 1 QU OP KL", "game x", "hash 18", "hash 18 beef", "hash -1 00000000deadbeef",
      "hash 18 0000000000000000 1", "key q\n", "KEY q", std::string("key ") + std::string(600, 'a'),
  };
  for (const std::string& text : device) {
    DeviceMessage message;
    std::string error;
    EXPECT_FALSE(ParseDeviceMessage(text, message, error)) << text;
  }
  const std::string relay[] = {
      "", "welcome 5 12:00:00.00", "welcome 0 12:00:00.00", "welcome 1", "welcome 1 25:00:00.00",
      "tick 0", "tick", "tick 1 qq", "holders - -", "stop", "stop x why",
  };
  for (const std::string& text : relay) {
    RelayMessage message;
    std::string error;
    EXPECT_FALSE(ParseRelayMessage(text, message, error)) << text;
  }
}

TEST(NetMessages, TheClockTextNamesTheTickItStartsIn) {
  uint32_t count = 0;
  ASSERT_TRUE(ParseStartClock(StartClockText(777), count));
  EXPECT_EQ(count, 777u);
  EXPECT_FALSE(ParseStartClock("12:00", count));
}

}  // namespace
