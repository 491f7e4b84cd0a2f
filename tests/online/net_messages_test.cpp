// The room's messages: each kind written and read back the same, and text
// that is not a message refused.
#include <gtest/gtest.h>

#include <string>

#include "online/protocol/net_messages.h"

namespace {

TEST(NetMessages, DeviceMessagesReadBackAsWritten) {
  // The lines go through parse, then format, and must come out identical, so an entry has to use
  // the formatter's own spelling. A key given as raw bytes where the formatter writes `{up}` would
  // parse and still fail here.
  const char* const texts[] = {
      "key q", "key \\e", "key {up}", "key \\s", "key \\r",
      "game 0", "game 2 QUAS OPKL CVXZ BNM,",
      "hash 36 00000000deadbeef",
      "back 0123456789abcdef0123456789abcdef",
      "settings none", "settings 0100000000000000", "settings 03",
  };
  for (const char* text : texts) {
    DeviceMessage message;
    std::string error;
    ASSERT_TRUE(ParseDeviceMessage(text, message, error)) << text;
    EXPECT_EQ(FormatDeviceMessage(message), text);
  }
}

TEST(NetMessages, RelayMessagesReadBackAsWritten) {
  // Both kinds of welcome are here: a seat with its token, and `watch` with `-` in the token's
  // place. The last word tells settings not named (`-`) from a host without any (`none`) and from
  // a record in hex.
  const char* const texts[] = {
      "welcome 5 1 11:59:59.99 0123456789abcdef0123456789abcdef -", "welcome 5 watch 23:59:59.80 - none",
      "welcome 5 2 11:59:59.99 0123456789abcdef0123456789abcdef 03000000B9000000", "tick 1", "tick 99 q {f1} \\e",
      "holders 127.0.0.1 - 10.0.0.2 -", "holders 127.0.0.1 away - -", "stop 40 the host left", "again",
  };
  for (const char* text : texts) {
    RelayMessage message;
    std::string error;
    ASSERT_TRUE(ParseRelayMessage(text, message, error)) << text;
    EXPECT_EQ(FormatRelayMessage(message), text);
  }
}

TEST(NetMessages, WhatIsNotAMessageIsRefused) {
  // Strings rather than literals, because the last entry is built at run time: a key of 600
  // letters. Many others are one step from a valid line: a doubled or trailing space, a hash of
  // fewer than 16 digits, an odd number of hex digits in the settings.
  const std::string device[] = {
      "", "key", "key qq", "key q ", "key  q", "key \\x00", "keys q", "game", "game 5",
      "game 1 QU", "game 1 QU OP KL", "game x", "hash 18", "hash 18 beef", "hash -1 00000000deadbeef",
      "hash 18 0000000000000000 1", "back", "back 0123", "back 0123456789abcdef0123456789abcdef x", "settings", "settings -", "settings 012",
      "settings 010000000000000000", "settings none 01", "settings NONE", "key q\n", "KEY q", std::string("key ") + std::string(600, 'a'),
  };
  for (const std::string& text : device) {
    DeviceMessage message;
    std::string error;
    EXPECT_FALSE(ParseDeviceMessage(text, message, error)) << text;
  }
  // Seats run from 1 to 4, so 0 and 5 are refused; a watcher is written `watch`. Welcomes of
  // version 5 are checked in full, which is why one that stops after the clock fails here while
  // `welcome 2 2 10:00:00.00` is accepted in the next test.
  const std::string relay[] = {
      "", "welcome 5 5 12:00:00.00 0123456789abcdef0123456789abcdef -", "welcome 5 0 12:00:00.00 0123456789abcdef0123456789abcdef -", "welcome 1", "welcome 5 1 25:00:00.00 0123456789abcdef0123456789abcdef -",
      "welcome 5 1 12:00:00.00 x -", "welcome 5 1 12:00:00.00", "welcome 5 1 12:00:00.00 0123456789ABCDEF0123456789ABCDEF -",
      "welcome 5 1 12:00:00.00 0123 -", "again now", "welcome x 1 12:00:00.00", "welcome 0 1 12:00:00.00",
      "welcome 5 1 12:00:00.00 0123456789abcdef0123456789abcdef", "welcome 5 2 12:00:00.00 - 012", "welcome 5 2 12:00:00.00 - x",
      "welcome 5 2 12:00:00.00 - none 01",
      "tick 0", "tick", "tick 1 qq", "holders - -", "stop", "stop x why",
  };
  for (const std::string& text : relay) {
    RelayMessage message;
    std::string error;
    EXPECT_FALSE(ParseRelayMessage(text, message, error)) << text;
  }
}

// A welcome of any version says its version, whatever follows it; one of
// three words is from before the version word.
TEST(NetMessages, AWelcomeOfAnyVersionSaysWhichItIs) {
  struct Case {
    const char* text;
    int version;
  };
  // The first entry ties the literal 5 to kRoomProtocolVersion, so a change of that constant needs
  // new texts here. In `welcome 1 10:00:00.00` the 1 is the seat, not the version; in `welcome 2 2
  // 10:00:00.00` the first 2 is the version.
  const Case cases[] = {
      {"welcome 5 3 10:00:00.00 0123456789abcdef0123456789abcdef none", kRoomProtocolVersion},
      {"welcome 3 3 10:00:00.00 0123456789abcdef0123456789abcdef", 3},
      {"welcome 1 10:00:00.00", 1},
      {"welcome watch 10:00:00.00", 1},
      {"welcome 2 2 10:00:00.00", 2},
      {"welcome 6 seat=1 10:00:00.00 token=abc", 6},
      {"welcome 17 x y", 17},
  };
  for (const Case& c : cases) {
    RelayMessage message;
    std::string error;
    ASSERT_TRUE(ParseRelayMessage(c.text, message, error)) << c.text;
    EXPECT_EQ(message.kind, RelayMessage::kWelcome) << c.text;
    EXPECT_EQ(message.version, c.version) << c.text;
  }
}

// Each message by name writes the line the other side reads.
TEST(NetMessages, MessagesByName) {
  EXPECT_EQ(FormatRelayMessage(RelayMessage::Welcome(0, 0)), "welcome 5 watch 00:00:00.00 - -");
  // The explicit length keeps the key's leading zero byte; without it the string would end there
  // and be empty.
  EXPECT_EQ(FormatRelayMessage(RelayMessage::Tick(7, {"q", std::string("\0H", 2)})), "tick 7 q {up}");
  EXPECT_EQ(FormatRelayMessage(RelayMessage::Welcome(2, 0, std::string(32, 'e'), {true, std::nullopt})),
            "welcome 5 2 00:00:00.00 " + std::string(32, 'e') + " none");
  // Three bytes, the zero among them, become six upper-case hex digits. The empty token is written
  // `-`, as every word must have something in its place.
  EXPECT_EQ(FormatRelayMessage(RelayMessage::Welcome(0, 0, {}, {true, std::string("\x01\0\xff", 3)})),
            "welcome 5 watch 00:00:00.00 - 0100FF");
  EXPECT_EQ(FormatDeviceMessage(DeviceMessage::Settings(std::string("\x02\0\0\0\0\0\0\0", 8))), "settings 0200000000000000");
  EXPECT_EQ(FormatDeviceMessage(DeviceMessage::Settings(std::nullopt)), "settings none");
  EXPECT_EQ(FormatRelayMessage(RelayMessage::Holders({"a", "", "b", ""})), "holders a - b -");
  // The flags run parallel to the addresses: the second is set, so `away` is written instead of
  // "c". An empty address gives `-`.
  EXPECT_EQ(FormatRelayMessage(RelayMessage::Holders({"a", "c", "b", ""}, {false, true, false, false})),
            "holders a away b -");
  EXPECT_EQ(FormatRelayMessage(RelayMessage::Again()), "again");
  EXPECT_EQ(FormatDeviceMessage(DeviceMessage::Back(std::string(32, '7'))), "back " + std::string(32, '7'));
  EXPECT_EQ(FormatRelayMessage(RelayMessage::Stop(9, "the host left")), "stop 9 the host left");
  EXPECT_EQ(FormatDeviceMessage(DeviceMessage::Key("\r")), "key \\r");
  // The number is counted from the list: one pair of key strings gives `game 1`.
  EXPECT_EQ(FormatDeviceMessage(DeviceMessage::Game({{"QWAS", "RTDF"}})), "game 1 QWAS RTDF");
  // The hash is padded to 16 digits, since the parser refuses a shorter one such as `hash 18
  // beef`.
  EXPECT_EQ(FormatDeviceMessage(DeviceMessage::Hash(18, 0xbeef)), "hash 18 000000000000beef");
  EXPECT_EQ(FormatDeviceMessage(DeviceMessage::End(4, 1)), "end 4 1");
}

TEST(NetMessages, TheClockTextNamesTheTickItStartsIn) {
  uint32_t count = 0;
  // Hundredths are fine enough for the count to survive the text: a start of 1000 reads
  // 00:00:54.93 in the room's tests, so ticks lie about 5.5 hundredths apart.
  ASSERT_TRUE(ParseStartClock(StartClockText(777), count));
  EXPECT_EQ(count, 777u);
  EXPECT_FALSE(ParseStartClock("12:00", count));
}

}  // namespace

// A tick's keys may come spelled shorter than the relay spells them (raw
// bytes for escapes); one whose own line would be longer than a relay's
// line is refused, so that every tick read can be written and read again.
TEST(NetMessages, ATickWhoseOwnLineWouldBeTooLongIsRefused) {
  std::string raw = "tick 7";
  std::string plain = "tick 7";
  for (int i = 0; i < 600; ++i) {
    raw += std::string(" \0s", 3);  // an extended key as its two raw bytes
    if (i < 300) plain += " a";
  }
  // The raw line is 6 + 600 * 3 = 1806 bytes. It must fit the limit itself, or the refusal below
  // would prove nothing about the longer line it would be written as.
  ASSERT_LE(raw.size(), kMaxRelayLineBytes);
  RelayMessage message;
  std::string error;
  EXPECT_FALSE(ParseRelayMessage(raw, message, error));
  // The same message object is used again after the refusal, so the count of 300 at the end also
  // shows that no key of the refused line stayed in it.
  ASSERT_TRUE(ParseRelayMessage(plain, message, error)) << error;
  RelayMessage again;
  EXPECT_TRUE(ParseRelayMessage(FormatRelayMessage(message), again, error)) << error;
  EXPECT_EQ(again.keys.size(), 300u);
}
