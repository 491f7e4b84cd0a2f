// A device's session over a socket of the test's own, whose lines arrive
// when the test says: the welcome first and what came before it dropped,
// the join's refusals (another protocol, a relay refusing or out of
// reach), a late watcher's history arriving over several idle points while
// the live ticks follow it, a lost connection, and the room's words.
#include "online/device/device_session.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "online/step_text.h"

namespace {

class FakeSocket : public RelaySocket {
 public:
  // Open again is a new connection: nothing of the one before.
  bool Open(const RoomAddress& address, std::string& /*error*/) override {
    opened = RoomAddressText(address);
    ++opens;
    if (opens > 1) arrived = {};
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
  int opens = 0;
  Incoming arrived;
  std::vector<std::string> sent;
};

class FakeSeats : public SeatKeeper {
 public:
  std::string Load(const std::string& room) override { return tokens[room]; }
  void Store(const std::string& room, const std::string& token) override { tokens[room] = token; }
  std::map<std::string, std::string> tokens;
};

const std::string kRoom = "ws://relay:7681/ROOM1";
const std::string kTokenA(32, 'a');
const std::string kTokenB(32, 'b');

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
  socket.Arrive({"tick 1 q", "welcome 5 2 10:00:00.00 0123456789abcdef0123456789abcdef none", "holders 10.0.0.1 10.0.0.2 - -", "tick 3 u"});
  StepText log;
  std::string error;
  ASSERT_TRUE(session.Join(Room(), std::nullopt, &log, error)) << error;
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
  socket.Arrive({"welcome 5 watch 10:00:00.00 - none"});
  std::string error;
  ASSERT_TRUE(session.Join(Room(), std::nullopt, nullptr, error)) << error;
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
       "the relay speaks room protocol 1, this program 5"},
      {{"welcome 2 1 12:00:00.00", "tick 1"}, RelaySocket::Ended::kNo, "",
       "the relay speaks room protocol 2, this program 5"},
      {{"welcome 3 2 12:00:00.00 -"}, RelaySocket::Ended::kNo, "", "the relay speaks room protocol 3, this program 5"},
      // A welcome of this version names the room's settings to a seat other than the host's.
      {{"welcome 5 2 12:00:00.00 - -"}, RelaySocket::Ended::kNo, "", "the relay named no settings for the room"},
      {{"welcome 6 1 12:00:00.00 seat-token 0100"}, RelaySocket::Ended::kNo, "",
       "the relay speaks room protocol 6, this program 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    FakeSocket socket;
    DeviceSession session(socket);
    socket.Arrive(c.lines);
    socket.End(c.ended, c.why);
    std::string error;
    EXPECT_FALSE(session.Join(Room(), std::nullopt, nullptr, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(session.Input(), nullptr);
    EXPECT_EQ(session.Seat(), -1);
  }
}

// The host's device names its own settings record to the room, and plays
// on it; every other device plays on the record of its welcome, whatever
// its own, and its recording names that record.
TEST(DeviceSession, TheRoomPlaysOnTheHostsSettings) {
  struct Case {
    const char* welcome;
    std::optional<std::string> own;
    std::vector<std::string> sent;
    std::optional<std::string> played;
    bool own_settings;
    const char* logged;
  };
  const std::string host = "welcome 5 1 10:00:00.00 " + kTokenA + " -";
  const Case cases[] = {
      {host.c_str(), std::string("\x02\0\0\0\0\0\0\0", 8), {"settings 0200000000000000"}, std::string("\x02\0\0\0\0\0\0\0", 8), true,
       "0200000000000000"},
      {host.c_str(), std::nullopt, {"settings none"}, std::nullopt, true, "none"},
      {"welcome 5 2 10:00:00.00 - 0300000001000000", std::string("\x01\0\0\0\0\0\0\0", 8), {},
       std::string("\x03\0\0\0\x01\0\0\0", 8), false, "0300000001000000"},
      {"welcome 5 watch 10:00:00.00 - none", std::string("\x01\0\0\0\0\0\0\0", 8), {}, std::nullopt, false, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.welcome);
    FakeSocket socket;
    DeviceSession session(socket);
    socket.Arrive({c.welcome, "tick 1"});
    StepText log;
    std::string error;
    ASSERT_TRUE(session.Join(Room(), c.own, &log, error)) << error;
    EXPECT_EQ(socket.sent, c.sent);
    EXPECT_EQ(session.RoomSettings(), c.played);
    EXPECT_EQ(session.OwnSettings(), c.own_settings);
    EXPECT_EQ(log.settings, c.logged);
  }
}

// The host's leaving stops the room: its device's lost connection ends its
// game at once, as a watcher's does.
TEST(DeviceSession, ALostConnectionEndsTheHostsGameAfterWhatCameBeforeIt) {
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
    socket.Arrive({"welcome 5 1 10:00:00.00 0123456789abcdef0123456789abcdef -"});
    std::string error;
    ASSERT_TRUE(session.Join(Room(), std::nullopt, nullptr, error)) << error;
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
      {"welcome 5 1 10:00:00.00 0123456789abcdef0123456789abcdef -", "Seat 1. Seats: 1 10.0.0.1, 2 free, 3 free, 4 free. Jitter buffer: 0 ticks (0 ms).",
       "Gurdo - seat 1 - buffer 0 ticks - seats 1 10.0.0.1, 2 free, 3 free, 4 free"},
      {"welcome 5 2 10:00:00.00 0123456789abcdef0123456789abcdef none", "Seat 2. Seats: 1 10.0.0.1, 2 free, 3 free, 4 free. Jitter buffer: 0 ticks (0 ms).",
       "Gurdo - seat 2 - buffer 0 ticks"},
      {"welcome 5 watch 10:00:00.00 - none",
       "Watching the room. Seats: 1 10.0.0.1, 2 free, 3 free, 4 free. Jitter buffer: 0 ticks (0 ms).",
       "Gurdo - watching - buffer 0 ticks"},
  };
  for (const Case& c : cases) {
    FakeSocket socket;
    DeviceSession session(socket);
    socket.Arrive({c.welcome, "holders 10.0.0.1 - - -"});
    std::string error;
    ASSERT_TRUE(session.Join(Room(), std::nullopt, nullptr, error)) << error;
    EXPECT_EQ(session.StatusText(), c.status);
    EXPECT_EQ(session.WindowTitle(), c.title);
  }
}

// A token kept from a run before is given back after the first welcome;
// the relay's second welcome is the one played, with the log that follows
// it; the seat's token is kept while the run goes on, forgotten at its end.
TEST(DeviceSession, AKeptTokenTakesTheSeatBack) {
  struct Case {
    const char* kept;
    std::vector<std::string> lines;
    int seat;
    std::string stored;
    std::vector<std::string> sent;
  };
  const std::string seat_b = "welcome 5 2 10:00:00.00 " + kTokenB + " none";
  const Case cases[] = {
      {"", {seat_b, "tick 2 k"}, 2, kTokenB, {}},
      {kTokenA.c_str(), {"welcome 5 watch 10:00:00.00 - none", "tick 2 z", seat_b, "tick 2 k"}, 2, kTokenB, {"back " + kTokenA}},
      // The relay keeps the seat no more: the device watches.
      {kTokenA.c_str(), {"welcome 5 4 10:00:00.00 " + kTokenB + " none", "welcome 5 watch 10:00:00.00 - none", "tick 2 k"}, 0, "",
       {"back " + kTokenA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    FakeSocket socket;
    FakeSeats seats;
    seats.tokens[kRoom] = c.kept;
    DeviceSession session(socket, &seats);
    socket.Arrive(c.lines);
    std::string error;
    ASSERT_TRUE(session.Join(Room(), std::nullopt, nullptr, error)) << error;
    EXPECT_EQ(socket.sent, c.sent);
    EXPECT_EQ(session.Seat(), c.seat);
    EXPECT_EQ(seats.tokens[kRoom], c.stored);
    // The steps are those of the seat's welcome and its log alone.
    FakeSocket alone_socket;
    DeviceSession alone(alone_socket);
    alone_socket.Arrive({c.lines.end() - 2, c.lines.end()});
    ASSERT_TRUE(alone.Join(Room(), std::nullopt, nullptr, error)) << error;
    for (uint64_t real = 0; real < 4; ++real) {
      socket.Arrive({"tick " + std::to_string(real + 3)});
      alone_socket.Arrive({"tick " + std::to_string(real + 3)});
      EXPECT_EQ(StepsAt(session, real), StepsAt(alone, real));
    }
    session.End(1);
    EXPECT_EQ(seats.tokens[kRoom], "");
  }
}

// A seat's lost connection is made again by itself: the new connection's
// welcome (a watcher's), the token back, the seat's welcome and the log
// again; the feed plays on where it was, each tick once. A relay whose
// room has another clock is another room: the game stops there.
TEST(DeviceSession, ALostConnectionIsMadeAgainAndTheSeatTakenBack) {
  struct Case {
    const char* clock;
    const char* steps;
    const char* status;
  };
  const Case cases[] = {
      {"10:00:00.00", "t[m]t", "Seat 3. Seats: 1 10.0.0.1, 2 free, 3 10.0.0.3, 4 free. Jitter buffer: "},
      {"11:00:00.00", "!", "The game stopped: the connection to the relay was lost."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    FakeSocket socket;
    DeviceSession session(socket);
    socket.Arrive({"welcome 5 3 10:00:00.00 " + kTokenA + " none", "holders 10.0.0.1 - 10.0.0.3 -", "tick 1", "tick 2 k", "tick 3"});
    std::string error;
    ASSERT_TRUE(session.Join(Room(), std::nullopt, nullptr, error)) << error;
    // With no jitter buffer every tick that came is played at once.
    EXPECT_EQ(StepsAt(session, 0), "tt[k]t");
    socket.End(RelaySocket::Ended::kClosed);
    EXPECT_EQ(StepsAt(session, 1), "");
    EXPECT_EQ(session.StatusText(),
              "Seat 3. Connecting to the room again. Seats: 1 10.0.0.1, 2 free, 3 10.0.0.3, 4 free. Jitter buffer: 0 ticks (0 ms).");
    // The first try comes after a short wait, on the program's idle points.
    for (int wait = 0; wait < 100 && socket.opens < 2; ++wait) {
      usleep(20000);
      StepsAt(session, 1);
    }
    ASSERT_EQ(socket.opens, 2);
    socket.Arrive({std::string("welcome 5 watch ") + c.clock + " - none", "tick 2 k", "tick 4"});
    std::string steps = StepsAt(session, 2);
    if (std::string(c.clock) == "10:00:00.00") {
      EXPECT_EQ(socket.sent.back(), "back " + kTokenA);
      socket.Arrive({"welcome 5 3 10:00:00.00 " + kTokenA + " none", "tick 2 k", "tick 4 m", "tick 5", "tick 6"});
      steps += StepsAt(session, 3);
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(session.StatusText().rfind(c.status, 0), 0u) << session.StatusText();
  }
}

// Told `again`, the run ends and the program starts again, its token kept
// to take the seat back; a device that cannot start again just stops.
TEST(DeviceSession, AgainEndsTheRunAndStartsTheProgramAgain) {
  static int started_again = 0;
  for (const bool can_start_again : {true, false}) {
    SCOPED_TRACE(can_start_again);
    started_again = 0;
    FakeSocket socket;
    FakeSeats seats;
    DeviceSession session(socket, &seats);
    if (can_start_again) session.OnStartAgain([] { ++started_again; });
    socket.Arrive({"welcome 5 2 10:00:00.00 " + kTokenA + " none", "tick 1", "tick 2", "again", "tick 3"});
    std::string error;
    ASSERT_TRUE(session.Join(Room(), std::nullopt, nullptr, error)) << error;
    // Each tick once, and the end once: the run ends at its first end.
    std::string steps = StepsAt(session, 0);
    if (steps.empty() || steps.back() != '!') steps += StepsAt(session, 1);
    EXPECT_EQ(steps, "tt!");
    EXPECT_EQ(session.End(1), kGameStoppedExitCode);
    EXPECT_EQ(started_again, can_start_again ? 1 : 0);
    EXPECT_EQ(seats.tokens[kRoom], can_start_again ? kTokenA : "");
    EXPECT_EQ(session.StatusText(), can_start_again
                                        ? "The game stopped: this device's game differs from the host's: it starts again."
                                        : "The game stopped: this device's game differs from the host's.");
  }
}

}  // namespace
