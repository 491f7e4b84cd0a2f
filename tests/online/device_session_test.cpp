// A device's session over a socket of the test's own, whose lines arrive
// when the test says: the welcome first and what came before it dropped,
// the join's refusals (another protocol, a relay refusing or out of
// reach), a late watcher's history arriving over several idle points while
// the live ticks follow it, a lost connection, and the room's words.
#include "online/device/device_session.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "online/step_text.h"

namespace {

class FakeSocket : public RelaySocket {
 public:
  bool Open(const RoomAddress& address, std::string& /*error*/) override {
    opened = RoomAddressText(address);
    return true;
  }
  void Send(const std::string& line) override { sent.push_back(line); }
  Incoming Take() override { return arrived.TakeLines(); }
  void Wait(int /*most_ms*/) override {}

  void Arrive(const std::vector<std::string>& lines) { arrived.lines.insert(arrived.lines.end(), lines.begin(), lines.end()); }
  void End(Ended how, const std::string& why = "") {
    arrived.ended = how;
    arrived.why = why;
  }

  std::string opened;
  Incoming arrived;
  std::vector<std::string> sent;
};

RoomAddress Room() {
  RoomAddress address;
  std::string error;
  EXPECT_TRUE(DeviceSession::ReadAddress("ws://relay:7681/ROOM1", address, error)) << error;
  return address;
}

TEST(DeviceSession, AnAddressWithoutARoomCodeIsNoRoom) {
  RoomAddress address;
  std::string error;
  EXPECT_FALSE(DeviceSession::ReadAddress("ws://relay:7681/", address, error));
  EXPECT_EQ(error, "the room's address has no code: ws://HOST:PORT/CODE");
  EXPECT_FALSE(DeviceSession::ReadAddress("http://relay/ROOM1", address, error));
}

TEST(DeviceSession, TheWelcomeFirstThenWhatCameWithItForTheFeed) {
  FakeSocket socket;
  DeviceSession session(socket);
  EXPECT_EQ(session.Seat(), -1);
  // Before the welcome nothing is the room's yet.
  socket.Arrive({"tick 1 q", "welcome 2 2 10:00:00.00", "holders 10.0.0.1 10.0.0.2 - -", "tick 3 u"});
  StepText log;
  std::string error;
  ASSERT_TRUE(session.Join(Room(), &log, error)) << error;
  EXPECT_EQ(socket.opened, "ws://relay:7681/ROOM1");
  EXPECT_EQ(session.Seat(), 2);
  ASSERT_NE(session.Input(), nullptr);
  uint32_t ten_o_clock = 0;
  ASSERT_TRUE(ParseStartClock("10:00:00.00", ten_o_clock));
  EXPECT_EQ(session.Input()->StartCount(), ten_o_clock);
  EXPECT_EQ(session.StatusText(),
            "Seat 2. Seats: 1 10.0.0.1, 2 10.0.0.2, 3 free, 4 free. Jitter buffer: 0 ticks (0 ms).");
  // Tick 3 came with the welcome, its key played in it; tick 1's `q`,
  // before the welcome, is not played.
  socket.Arrive({"tick 4"});
  session.Input()->Begin(session.Input()->StartCount());
  for (uint64_t real = 0; real < 3; ++real) {
    while (session.Input()->Take(real, 15, {RealTickNs(real)}).kind != IdleStep::kSleep) {
    }
  }
  EXPECT_EQ(log.text, "begin " + std::to_string(ten_o_clock) + ";ttt[u]t");
  session.KeyTyped("p");
  EXPECT_EQ(socket.sent, (std::vector<std::string>{"key p"}));
}

// Over a slow wire a late watcher's welcome comes on its own, the room's
// history of bundles over the next idle points, and the live ticks right
// behind it: every bundle is played, each tick's keys in their tick.
TEST(DeviceSession, ALateWatchersHistoryIsPlayedWholeWhileLiveTicksFollowIt) {
  FakeSocket socket;
  DeviceSession session(socket);
  socket.Arrive({"welcome 2 watch 10:00:00.00"});
  std::string error;
  ASSERT_TRUE(session.Join(Room(), nullptr, error)) << error;
  const std::vector<std::vector<std::string>> arrivals = {
      {"tick 3 x"}, {"tick 5 y", "tick 6 z"}, {"tick 9", "tick 10"}, {"tick 11 w"}, {"tick 12"}, {"tick 13"}, {}, {}};
  std::string steps;
  for (size_t real = 0; real < arrivals.size(); ++real) {
    socket.Arrive(arrivals[real]);
    steps += StepsAt(session, real) + "|";
  }
  // Each bundle as soon as it comes (the link's lateness is that of the
  // newest), the history's ticks at once.
  EXPECT_EQ(steps, "ttt[x]|tt[y]t[z]|tttt|t[w]|t|t|||");
}

TEST(DeviceSession, AJoinRefusedSaysWhy) {
  struct Case {
    std::vector<std::string> lines;
    RelaySocket::Ended ended;
    const char* why;
    const char* error;
  };
  const Case cases[] = {
      {{}, RelaySocket::Ended::kUnreachable, "", "the relay refused the room or cannot be reached"},
      {{}, RelaySocket::Ended::kUnreachable, "a binary message",
       "the relay refused the room or cannot be reached (a binary message)"},
      {{"tick 4"}, RelaySocket::Ended::kClosed, "", "the relay refused the room"},
      // Another version of the room's messages: refused at once, by number.
      {{"welcome 1 12:00:00.00", "tick 1"}, RelaySocket::Ended::kNo, "",
       "the relay speaks room protocol 1, this program 2"},
      {{"welcome 3 1 12:00:00.00 seat-token"}, RelaySocket::Ended::kNo, "",
       "the relay speaks room protocol 3, this program 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    FakeSocket socket;
    DeviceSession session(socket);
    socket.Arrive(c.lines);
    socket.End(c.ended, c.why);
    std::string error;
    EXPECT_FALSE(session.Join(Room(), nullptr, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(session.Input(), nullptr);
    EXPECT_EQ(session.Seat(), -1);
  }
}

TEST(DeviceSession, ALostConnectionEndsTheGameAfterWhatCameBeforeIt) {
  struct Case {
    RelaySocket::Ended ended;
    const char* why;
    const char* reason;
  };
  const Case cases[] = {
      {RelaySocket::Ended::kClosed, "", "the connection to the relay was lost"},
      {RelaySocket::Ended::kUnreachable, "host left", "the connection to the relay was lost (host left)"},
  };
  for (const Case& c : cases) {
    FakeSocket socket;
    DeviceSession session(socket);
    socket.Arrive({"welcome 2 3 10:00:00.00"});
    std::string error;
    ASSERT_TRUE(session.Join(Room(), nullptr, error)) << error;
    socket.Arrive({"tick 1"});
    EXPECT_EQ(StepsAt(session, 1), "t");
    socket.Arrive({"tick 2 k"});
    socket.End(c.ended, c.why);
    EXPECT_EQ(StepsAt(session, 2), "t[k]!");
    EXPECT_EQ(session.StatusText(), "The game stopped: " + std::string(c.reason) + ".");
    EXPECT_EQ(session.End(0), kGameStoppedExitCode);
  }
}

TEST(DeviceSession, TheRoomsWordsForThePageAndTheWindow) {
  struct Case {
    const char* welcome;
    const char* status;
    const char* title;
  };
  const Case cases[] = {
      {"welcome 2 1 10:00:00.00", "Seat 1. Seats: 1 10.0.0.1, 2 free, 3 free, 4 free. Jitter buffer: 0 ticks (0 ms).",
       "Gurdo - seat 1 - buffer 0 ticks - seats 1 10.0.0.1, 2 free, 3 free, 4 free"},
      {"welcome 2 2 10:00:00.00", "Seat 2. Seats: 1 10.0.0.1, 2 free, 3 free, 4 free. Jitter buffer: 0 ticks (0 ms).",
       "Gurdo - seat 2 - buffer 0 ticks"},
      {"welcome 2 watch 10:00:00.00",
       "Watching the room. Seats: 1 10.0.0.1, 2 free, 3 free, 4 free. Jitter buffer: 0 ticks (0 ms).",
       "Gurdo - watching - buffer 0 ticks"},
  };
  for (const Case& c : cases) {
    FakeSocket socket;
    DeviceSession session(socket);
    socket.Arrive({c.welcome, "holders 10.0.0.1 - - -"});
    std::string error;
    ASSERT_TRUE(session.Join(Room(), nullptr, error)) << error;
    EXPECT_EQ(session.StatusText(), c.status);
    EXPECT_EQ(session.WindowTitle(), c.title);
  }
}

}  // namespace
