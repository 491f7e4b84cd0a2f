// Where a room's log ends: the host's device says in which tick its program
// ended and how many of that tick's keys it took, and the room's log, which
// trails its clock, ends there too; without that word it ends where the
// room's clock stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/device/live_feed.h"
#include "online/fake_room_output.h"
#include "online/step_text.h"
#include "online/room/room.h"
#include "pc/input/stepped_input.h"

namespace {

constexpr uint64_t kSecondNs = 1000000000;

class LogEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(room.Join(1, "10.0.0.1", now), 1);
    room.Receive(1, "settings none", now);
    ASSERT_EQ(room.Join(2, "10.0.0.2", now), 2);
  }
  // Ticks 1 to 5, with keys a and b in tick 2, c and d in tick 4.
  void FiveTicks() {
    for (uint64_t tick = 1; tick <= 5; ++tick) {
      if (tick == 2) {
        room.Receive(1, "key a", now);
        room.Receive(1, "key b", now);
      }
      if (tick == 4) {
        room.Receive(1, "key c", now);
        room.Receive(1, "key d", now);
      }
      room.Tick(now);
    }
  }

  FakeRoomOutput output;
  StepText log;
  uint64_t now = 5 * kSecondNs;
  Room room{1000, output, &log, RoomLimits{.log_behind_ticks = 3}};
};

TEST_F(LogEndTest, TheLogTrailsTheClockAndEndsWhereTheHostsProgramEnded) {
  FiveTicks();
  EXPECT_EQ(log.text, "begin 1000;tt[a][b]");
  room.Receive(1, "end 4 2", now);
  EXPECT_EQ(log.text, "begin 1000;tt[a][b]tt[c][d]");
  // Nothing more: not the clock going on, not the host leaving.
  room.Tick(now);
  room.Leave(1);
  EXPECT_EQ(log.text, "begin 1000;tt[a][b]tt[c][d]");
}

TEST_F(LogEndTest, ThoseOfTheLastTicksKeysThatTheProgramDidNotTakeAreLeftOut) {
  FiveTicks();
  room.Receive(1, "end 4 1", now);
  EXPECT_EQ(log.text, "begin 1000;tt[a][b]tt[c]");
}

TEST_F(LogEndTest, OnlyTheHostsWordOnTheClocksTicksEndsTheLog) {
  FiveTicks();
  room.Receive(2, "end 3 0", now);  // not the host's
  room.Receive(1, "end 9 0", now);  // a tick still to come
  room.Tick(now);
  EXPECT_EQ(log.text, "begin 1000;tt[a][b]t");
  EXPECT_TRUE(output.closed.empty());
}

TEST_F(LogEndTest, WithoutTheWordTheLogEndsWhereTheClockStopped) {
  FiveTicks();
  room.Leave(1);  // the host gone: the game stops at tick 5
  EXPECT_EQ(log.text, "begin 1000;tt[a][b]tt[c][d]t");
}

TEST(LogEndRoomTest, ARoomLetGoOfWritesItsLogUpToItsClock) {
  FakeRoomOutput output;
  StepText log;
  {
    Room room{1000, output, &log, RoomLimits{.log_behind_ticks = 3}};
    room.Join(1, "10.0.0.1", 0);
    room.Receive(1, "settings none", 0);
    room.Receive(1, "key a", 0);
    for (int i = 0; i < 2; ++i) room.Tick(0);
    EXPECT_EQ(log.text, "begin 1000;");
  }
  EXPECT_EQ(log.text, "begin 1000;t[a]t");
}

class FakeLink : public DeviceLink {
 public:
  void Send(const std::string& message) override { sent.push_back(message); }
  std::vector<std::string> sent;
};

// A device's feed with four bundles in, tick 2's keys a and b; steps are
// taken, the local clock going on when none is due, until `steps` have been.
void PlayInto(LiveFeed& feed, int steps) {
  for (const char* message : {"tick 1", "tick 2 a b", "tick 3", "tick 4"}) feed.Receive(message);
  uint64_t real_ticks = 0;
  for (int taken = 0; taken < steps && real_ticks < 100;) {
    if (feed.Take({RealTickNs(real_ticks)}).kind == IdleStep::kSleep) {
      ++real_ticks;
    } else {
      ++taken;
    }
  }
}

TEST(LogEndFeedTest, TheHostsDeviceSaysWhereItsProgramEnded) {
  struct Case {
    int seat;
    int steps;  // tick 1, tick 2, key a, key b, tick 3
    std::vector<std::string> sent;
  };
  const std::vector<Case> cases = {
      {1, 3, {"end 2 1"}},
      {1, 4, {"end 2 2"}},
      {1, 5, {"end 3 0"}},
      {2, 4, {}},  // only the host's word counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.seat) + " after " + std::to_string(c.steps));
    FakeLink link;
    LiveFeed feed(100, c.seat, link);
    PlayInto(feed, c.steps);
    link.sent.clear();
    EXPECT_EQ(feed.End(1), 1);
    EXPECT_EQ(link.sent, c.sent);
  }
}

TEST(LogEndFeedTest, AGameStoppedByTheRoomSaysNothingOfItsEnd) {
  FakeLink link;
  LiveFeed feed(100, 1, link);
  feed.Receive("stop 0 the host left");
  ASSERT_EQ(feed.Take({}).kind, IdleStep::kEnd);
  link.sent.clear();
  EXPECT_EQ(feed.End(1), kGameStoppedExitCode);
  EXPECT_TRUE(link.sent.empty());
}

}  // namespace
