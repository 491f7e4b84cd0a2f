// A device's feed against a relay that sends more than a room's game can
// make: the run ends at the next idle point with the tick played last, the
// bundles not played let go, and the relay's words quoted in the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/device/live_feed.h"
#include "online/device/relay_bounds.h"
#include "online/device/room_status.h"
#include "online/step_text.h"

namespace {

class FakeLink : public DeviceLink {
 public:
  void Send(const std::string& message) override { sent.push_back(message); }
  std::vector<std::string> sent;
};

// "tick N" with `keys` keys `k`.
std::string TickWithKeys(uint64_t tick, size_t keys) {
  std::string text = "tick " + std::to_string(tick);
  for (size_t i = 0; i < keys; ++i) text += " k";
  return text;
}

TEST(RelayBounds, WhatNoRoomMakesEndsTheRunAtOnce) {
  const std::string full_tick = TickWithKeys(3, RelayBounds::kBundleKeys + 1);
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* reason;
  };
  const Case cases[] = {
      {"keys a tick", {"tick 1", "tick 2", full_tick},
       "the relay misbehaved: a tick of 17 keys (a room's have 16 at most)"},
      {"the largest tick", {"tick 1", "tick 2", "tick 18446744073709551615"},
       "the relay misbehaved: tick 18446744073709551615 when the room's clock is at tick 1573131 at most"},
      {"past a day's history", {"tick 1", "tick 2", "tick 1573132 k"},
       "the relay misbehaved: tick 1573132 when the room's clock is at tick 1573131 at most"},
  };
  for (const Case& c : cases) {
    FakeLink link;
    LiveFeed feed(100, 2, link);
    // What came before is played; after the wrong line the run ends at the
    // next idle point, the tick it came after (in with it) not played.
    feed.Receive(c.lines[0]);
    EXPECT_EQ(StepsAt(feed, 0), "t") << c.what;
    feed.Receive(c.lines[1]);
    feed.Receive(c.lines.back());
    EXPECT_EQ(StepsAt(feed, 1), "!") << c.what;
    EXPECT_EQ(feed.PlayedTicks(), 1u) << c.what;
    EXPECT_EQ(feed.StopReason(), c.reason) << c.what;
    EXPECT_EQ(feed.End(0), kGameStoppedExitCode) << c.what;
    // What comes after is not taken.
    feed.Receive("tick 9 q");
    EXPECT_EQ(feed.NewestTick(), 2u) << c.what;
  }
}

TEST(RelayBounds, AnHonestLateJoinersHistoryIsPlayed) {
  // A room a day old, its history's bundles at once, every one full.
  FakeLink link;
  LiveFeed feed(100, 0, link);
  feed.Receive(TickWithKeys(5, RelayBounds::kBundleKeys));
  feed.Receive(TickWithKeys(RelayBounds::kBehindTicks, 1));
  EXPECT_EQ(feed.StopReason(), "");
  EXPECT_EQ(feed.NewestTick(), RelayBounds::kBehindTicks);
  // Later the room's clock goes on with the device's.
  feed.Receive("tick " + std::to_string(RelayBounds::kBehindTicks + 50));
  StepsAt(feed, 100);
  feed.Receive("tick " + std::to_string(RelayBounds::kBehindTicks + RelayBounds::kAheadTicks + 100));
  EXPECT_EQ(feed.StopReason(), "");
  feed.Receive("tick " + std::to_string(RelayBounds::kBehindTicks + RelayBounds::kAheadTicks + 101));
  EXPECT_NE(feed.StopReason(), "");
}

TEST(RelayBounds, MoreKeysThanARoomsGameHasEndTheRun) {
  FakeLink link;
  LiveFeed feed(100, 2, link);
  const uint64_t full_ticks = RelayBounds::kRoomKeysSent / RelayBounds::kBundleKeys;
  for (uint64_t tick = 1; tick <= full_ticks; ++tick) feed.Receive(TickWithKeys(tick, RelayBounds::kBundleKeys));
  EXPECT_EQ(feed.StopReason(), "");
  feed.Receive(TickWithKeys(full_ticks + 1, RelayBounds::kBundleKeys));
  EXPECT_EQ(feed.StopReason(), "the relay misbehaved: more keys than a room's game has (1000016)");
  EXPECT_EQ(StepsAt(feed, 0), "!");
}

TEST(RelayBounds, TheRelaysStopReasonIsQuoted) {
  FakeLink link;
  LiveFeed feed(100, 2, link);
  feed.Receive("tick 1");
  feed.Receive("stop 1 gone\x1b]0;owned\x07\x1b[2J\x1b[?1049h\r\x9b");
  const std::string quoted = "gone\\e]0;owned\\x07\\e[2J\\e[?1049h\\r\\x9B";
  EXPECT_EQ(feed.StopReason(), quoted);
  EXPECT_EQ(RoomStatusText(feed.State()), "The game stopped: " + quoted + ".");
}

}  // namespace
