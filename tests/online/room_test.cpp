// The room with fake connections and a fake clock: seats in the order of
// joining, keys stamped with the seat and filtered by it, one bundle a tick
// into the log, each key placed in the tick it names and answered, late
// joiners caught up, the limits, the host's departure,
// seats kept for their players and taken back by token, and the screen
// hashes compared with the host's.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "online/fake_room_output.h"
#include "online/step_text.h"
#include "online/room/room.h"

namespace {

using Messages = std::vector<std::string>;
constexpr uint64_t kSecondNs = 1000000000;
// The host's settings record: a two-player choice.
const std::string kHostSettings = "0200000000000000";

// Host and three more joined to `room` as connections 1 to 4, the joins'
// messages forgotten; each seat's welcome.
std::map<int, std::string> JoinFourTo(Room& room, FakeRoomOutput& output, uint64_t now) {
  std::map<int, std::string> welcomes;
  for (int id = 1; id <= 4; ++id) {
    EXPECT_EQ(room.Join(id, "10.0.0." + std::to_string(id), now), id);
    if (id == 1) room.Receive(1, "settings " + kHostSettings, now);
    welcomes[id] = output.Take(id).at(0);
  }
  for (int id = 1; id <= 4; ++id) output.Take(id);
  return welcomes;
}

class RoomTest : public ::testing::Test {
 protected:
  // Host and three more joined, the joins' messages forgotten but each
  // seat's token.
  void JoinFour() {
    for (const auto& [id, welcome] : JoinFourTo(room, output, now)) tokens[id] = WelcomeToken(welcome, std::to_string(id));
  }
  // The token of a welcome to `seat`, "" if it is not one: the host's
  // names no settings, every other names the host's.
  static std::string WelcomeToken(const std::string& welcome, const std::string& seat) {
    const std::string start = "welcome 5 " + seat + " 00:00:54.93 ";
    const std::string settings = seat == "1" ? " -" : " " + kHostSettings;
    if (welcome.rfind(start, 0) != 0 || welcome.size() != start.size() + kSeatTokenChars + settings.size() ||
        !welcome.ends_with(settings)) {
      return "";
    }
    return welcome.substr(start.size(), kSeatTokenChars);
  }
  // Every connection but the host's sends something now, so as not to be idle.
  void KeepTalking(const std::vector<int>& ids) {
    for (const int id : ids) room.Receive(id, "key x", now);
  }
  // The host reports a two-player game with the legends' keys.
  void HostShowsTwoPlayerGame() { room.Receive(1, "game 2 QWAS RTDF U7J4 P/L*", now); }

  FakeRoomOutput output;
  StepText log;
  uint64_t now = 5 * kSecondNs;
  Room room{1000, output, &log};
  std::map<int, std::string> tokens;
};

TEST_F(RoomTest, SeatsGoInJoinOrderAndTheRestWatch) {
  EXPECT_EQ(room.Join(7, "host", now), 1);
  const Messages welcome = output.Take(7);
  ASSERT_EQ(welcome.size(), 2u);
  EXPECT_NE(WelcomeToken(welcome[0], "1"), "") << welcome[0];
  EXPECT_EQ(welcome[1], "holders host - - -");
  room.Receive(7, "settings " + kHostSettings, now);
  EXPECT_EQ(room.Join(8, "b", now), 2);
  EXPECT_EQ(room.Join(9, "c", now), 3);
  EXPECT_EQ(room.Join(10, "d", now), 4);
  EXPECT_EQ(room.Join(11, "e", now), 0);
  EXPECT_EQ(output.Take(11), (Messages{"welcome 5 watch 00:00:54.93 - " + kHostSettings}));
  EXPECT_EQ(output.Take(7).back(), "holders host b c d");
  // Every seat its own secret.
  EXPECT_NE(WelcomeToken(output.Take(8).at(0), "2"), WelcomeToken(output.Take(9).at(0), "3"));
  EXPECT_EQ(room.Join(8, "again", now), -1);  // one connection, one join
  // A seat given up is kept for its player a while, away; then it is
  // taken by the next to join while no game runs.
  room.Leave(9);
  EXPECT_EQ(output.Take(7).back(), "holders host b away d");
  EXPECT_EQ(room.Join(12, "f", now), 0);
  now += (kSeatKeptSeconds + 1) * kSecondNs;
  KeepTalking({7, 8, 10, 12});
  room.Tick(now);
  EXPECT_EQ(output.Take(7).back(), "holders host b - d");
  EXPECT_EQ(room.Join(13, "g", now), 3);
}

TEST_F(RoomTest, KeysAreStampedAndOnlyASeatsOwnKeysAreKept) {
  JoinFour();
  ASSERT_EQ(room.Join(5, "watcher", now), 0);
  output.Take(5);
  // Outside a game only the host's keys count: it runs the menu.
  room.Receive(2, "key u", now);
  room.Receive(1, "key {right}", now);
  room.Receive(5, "key q", now);
  room.Tick(now);
  EXPECT_EQ(output.Take(3), (Messages{"tick 1 {right}"}));
  output.Take(4);
  HostShowsTwoPlayerGame();
  const std::pair<int, const char*> sent[] = {
      {2, "key u"},   {2, "key J"}, {2, "key *"},  // seat 2's own aim and fire keys, either case
      {2, "key q"},   {2, "key \\e"}, {2, "key {up}"},  // seat 1's key, menu keys: dropped
      {3, "key u"},   // no seat 3 in a two-player game
      {5, "key u"},   // a spectator
      {1, "key o"},   {1, "key \\e"},  // the host's keys, all of them
      {2, "game 4 A B C D E F G H"},  // only the host reports the game
      {3, "key z"},
  };
  for (const auto& [connection, text] : sent) room.Receive(connection, text, now);
  room.Tick(now);
  EXPECT_EQ(output.Take(4), (Messages{"tick 2 u J * o \\e"}));
  EXPECT_EQ(log.text, std::string("begin 1000;t[") + std::string("\0M", 2) + "]t[u][J][*][o][\x1b]");
  EXPECT_EQ(output.closed.size(), 0u);
}

TEST_F(RoomTest, TheLogHasEveryTickAndItsKeysInOrder) {
  JoinFour();
  room.Receive(1, "key q", now);
  room.Receive(1, "key a", now);
  room.Tick(now);
  room.Tick(now);
  room.Receive(1, "key {f1}", now);
  room.Tick(now);
  EXPECT_EQ(log.text, std::string("begin 1000;t[q][a]t") + "t[" + std::string("\0;", 2) + "]");
}

TEST_F(RoomTest, ALateJoinerGetsTheLogAndWatchesAGameThatHasStarted) {
  JoinFour();
  room.Leave(4);
  room.Receive(1, "key 2", now);
  room.Tick(now);
  for (int i = 0; i < 5; ++i) room.Tick(now);
  room.Receive(1, "key \\r", now);
  room.Tick(now);
  room.Tick(now);
  HostShowsTwoPlayerGame();
  EXPECT_EQ(room.Join(20, "late", now), 0);  // seat 4 is free, but the game runs
  EXPECT_EQ(output.Take(20), (Messages{"welcome 5 watch 00:00:54.93 - " + kHostSettings, "tick 1 2", "tick 7 \\r", "tick 8"}));
  // Back at the menu, a free seat is given again, once seat 4's player
  // has been away too long.
  room.Receive(1, "game 0", now);
  now += (kSeatKeptSeconds + 1) * kSecondNs;
  KeepTalking({1, 2, 3, 20});
  room.Tick(now);
  EXPECT_EQ(room.Join(21, "next", now), 4);
}

TEST_F(RoomTest, TheHostLeavingStopsTheGameOnEveryDevice) {
  JoinFour();
  room.Tick(now);
  room.Leave(1);
  EXPECT_TRUE(room.Stopped());
  for (int id = 2; id <= 4; ++id) EXPECT_EQ(output.Take(id), (Messages{"tick 1", "stop 1 the host left"}));
  room.Tick(now);
  EXPECT_EQ(room.CurrentTick(), 1u);
  EXPECT_EQ(room.Join(30, "after", now), -1);
}

TEST_F(RoomTest, MalformedOversizedAndFloodingConnectionsAreClosed) {
  JoinFour();
  room.Receive(2, std::string(kMaxMessageBytes + 1, 'k'), now);
  room.Receive(3, "seat 1", now);
  EXPECT_EQ(output.closed[2], "message too long");
  EXPECT_EQ(output.closed[3], "not a message of the room");
  EXPECT_EQ(room.SeatOf(2), -1);
  // A flood: the allowance passes, then messages are dropped, then the
  // connection is cut off; the host's keys meanwhile still count.
  int sent = 0;
  while (output.closed.count(4) == 0 && sent < 10000) {
    room.Receive(4, "hash 18 0000000000000001", now);
    ++sent;
  }
  EXPECT_EQ(output.closed[4], "too many messages");
  EXPECT_EQ(sent, 120 + 240);
  room.Receive(1, "key q", now);
  room.Tick(now);
  EXPECT_EQ(output.Take(1).back(), "tick 1 q");
  EXPECT_FALSE(room.Stopped());
}

TEST_F(RoomTest, KeysThatComeTooFastGoIntoTheNextBundles) {
  JoinFour();
  for (const char* key : {"{right}", "{right}", "{right}", "{right}", "\\r", "q"}) room.Receive(1, std::string("key ") + key, now);
  room.Tick(now);
  room.Tick(now);
  EXPECT_EQ(output.Take(2), (Messages{"tick 1 {right} {right} {right} {right}", "tick 2 \\r q"}));
}

TEST_F(RoomTest, APlayersPaceIsNeverDroppedButKeysPerTickAreBounded) {
  JoinFour();
  // Thirty keys a second for a minute.
  for (int i = 0; i < 1800; ++i) {
    now += kSecondNs / 30;
    room.Receive(1, "key q", now);
  }
  EXPECT_TRUE(output.closed.empty());
  room.Tick(now);
  EXPECT_EQ(output.Take(2).back(), "tick 1 q q q q");  // four a connection a tick
  room.Tick(now);  // then what waits, a keyboard buffer's worth
  room.Tick(now);
  room.Tick(now);
  room.Tick(now);
  room.Tick(now);
  EXPECT_EQ(output.Take(2), (Messages{"tick 2 q q q q", "tick 3 q q q q", "tick 4 q q q q", "tick 5 q q q q", "tick 6"}));
}

// Runs of equal values, (count, value) each: a case's ticks written short.
std::vector<uint64_t> Runs(std::initializer_list<std::pair<size_t, uint64_t>> runs) {
  std::vector<uint64_t> values;
  for (const auto& [count, value] : runs) values.insert(values.end(), count, value);
  return values;
}

// Where a key goes, by the tick it names (0: none) and the limits: into
// that tick's bundle if it has not been sent and is at most kMostLeadTicks
// ahead, else the next; four of a connection a bundle, sixteen beyond the
// next bundle at most, more dropped. Each case's keys are the host's, a b
// c ... in turn, sent with the clock at `clock`; each is answered with the
// tick it went into, and every bundle then carries the keys placed in it,
// in order.
TEST(RoomPlacingTest, EachKeyGoesWhereItsTickAndTheLimitsSay) {
  struct Case {
    const char* name;
    uint64_t clock;
    std::vector<uint64_t> named;   // each key's tick, 0 for none
    std::vector<uint64_t> placed;  // each key's answer
  };
  const Case cases[] = {
      {"a coming tick", 5, {8}, {8}},
      {"the next tick", 5, {6}, {6}},
      {"ticks already sent", 5, {5, 2}, {6, 6}},
      {"no tick", 5, {0}, {6}},
      {"the furthest lead", 5, {5 + kMostLeadTicks, 9}, {5 + kMostLeadTicks, 9}},
      {"beyond the lead", 5, {6 + kMostLeadTicks, UINT64_MAX}, {6, 6}},
      {"a fifth key of one tick goes into the next", 0, Runs({{5, 3}}), Runs({{4, 3}, {1, 4}})},
      {"a tick named after keys that came too fast", 0, Runs({{5, 0}, {2, 2}, {1, 1}}), Runs({{4, 1}, {4, 2}})},
      {"too many unstamped keys", 0, Runs({{22, 0}}), Runs({{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {2, 0}})},
      {"keys named ahead wait too, but the next bundle is no waiting", 0, Runs({{16, 3}, {1, 2}, {1, 1}, {1, 0}, {1, 9}}),
       Runs({{4, 3}, {4, 4}, {4, 5}, {4, 6}, {1, 0}, {2, 1}, {1, 0}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.named.size(), c.placed.size());
    FakeRoomOutput output;
    Room room{1000, output};
    JoinFourTo(room, output, 0);
    for (uint64_t tick = 0; tick < c.clock; ++tick) room.Tick(0);
    output.Take(1);
    output.Take(2);
    Messages answers;
    for (size_t i = 0; i < c.named.size(); ++i) {
      const std::string key(1, static_cast<char>('a' + i));
      room.Receive(1, c.named[i] == 0 ? "key " + key : "key " + std::to_string(c.named[i]) + " " + key, 0);
      answers.push_back("placed " + std::to_string(c.placed[i]));
    }
    EXPECT_EQ(output.Take(1), answers);
    Messages bundles;
    for (uint64_t tick = c.clock + 1; tick <= *std::max_element(c.placed.begin(), c.placed.end()); ++tick) {
      room.Tick(0);
      bundles.push_back("tick " + std::to_string(tick));
      for (size_t i = 0; i < c.placed.size(); ++i) {
        if (c.placed[i] == tick) bundles.back() += std::string(" ") + static_cast<char>('a' + i);
      }
    }
    EXPECT_EQ(output.Take(2), bundles);
  }
}

// Every key taken is answered to its sender alone, in the order sent, at
// once: kept, not its seat's, a spectator's, past what may wait. A device
// thus knows where each of its keys went before that bundle comes.
TEST_F(RoomTest, EveryKeyIsAnsweredToItsSenderAloneInOrderBeforeItsBundle) {
  JoinFour();
  ASSERT_EQ(room.Join(5, "watcher", now), 0);
  HostShowsTwoPlayerGame();
  room.Tick(now);
  for (int id = 1; id <= 5; ++id) output.Take(id);
  const std::pair<int, const char*> sent[] = {
      {2, "key u"},    // seat 2's own key
      {2, "key q"},    // seat 1's
      {2, "key 4 j"},  // its own, ahead
      {5, "key u"},    // a spectator's
      {3, "key 3 u"},  // no seat 3 in a two-player game
      {2, "key 1 p"},  // a tick sent already
      {1, "key 3 q"},
  };
  for (const auto& [connection, text] : sent) room.Receive(connection, text, now);
  // Then more of seat 2's own than a bundle and its waiting hold.
  for (int i = 0; i < 18; ++i) room.Receive(2, "key 7", now);
  room.Receive(2, "key 2 u", now);
  room.Tick(now);
  Messages seat2 = {"placed 2", "placed 0", "placed 4", "placed 2"};
  for (const uint64_t tick : Runs({{2, 2}, {4, 3}, {3, 4}, {4, 5}, {4, 6}, {1, 0}, {1, 0}})) {
    seat2.push_back("placed " + std::to_string(tick));
  }
  seat2.push_back("tick 2 u p 7 7");
  EXPECT_EQ(output.Take(2), seat2);
  EXPECT_EQ(output.Take(1), (Messages{"placed 3", "tick 2 u p 7 7"}));
  EXPECT_EQ(output.Take(3), (Messages{"placed 0", "tick 2 u p 7 7"}));
  EXPECT_EQ(output.Take(4), (Messages{"tick 2 u p 7 7"}));
  EXPECT_EQ(output.Take(5), (Messages{"placed 0", "tick 2 u p 7 7"}));
  // With tick 2 sent, tick 3 is the next bundle and waits no more: room
  // for a key beyond the ticks full of seat 2's keys.
  room.Receive(2, "key 7", now);
  EXPECT_EQ(output.Take(2), (Messages{"placed 7"}));
  for (int i = 0; i < 5; ++i) room.Tick(now);
  EXPECT_EQ(output.Take(4), (Messages{"tick 3 q 7 7 7 7", "tick 4 j 7 7 7", "tick 5 7 7 7 7", "tick 6 7 7 7 7", "tick 7 7"}));
  EXPECT_EQ(output.closed.size(), 0u);
}

// A bundle holds four keys of each seat at most: a seat taken back on a new
// connection brings no room for more.
TEST_F(RoomTest, ASeatTakenBackInATickAddsNoRoomToItsBundle) {
  JoinFour();
  room.Receive(1, "game 4 a b c d e f g h", now);
  const std::pair<int, const char*> seat_keys[] = {{1, "a"}, {2, "c"}, {3, "e"}, {4, "g"}};
  for (const auto& [connection, key] : seat_keys) {
    for (int i = 0; i < 4; ++i) room.Receive(connection, std::string("key 2 ") + key, now);
  }
  ASSERT_EQ(room.Join(7, "10.0.0.7", now), 0);
  room.Receive(7, "back " + tokens[2], now);
  output.Take(7);
  room.Receive(7, "key 2 d", now);
  EXPECT_EQ(output.Take(7), (Messages{"placed 3"}));
  room.Tick(now);
  room.Tick(now);
  room.Tick(now);
  EXPECT_EQ(output.Take(4).back(), "tick 3 d");
  EXPECT_EQ(log.text, "begin 1000;tt[a][a][a][a][c][c][c][c][e][e][e][e][g][g][g][g]t[d]");
}

TEST_F(RoomTest, IdleConnectionsAreClosed) {
  JoinFour();
  now += 30 * kSecondNs;
  for (int id = 1; id <= 3; ++id) room.Receive(id, "hash 18 0000000000000001", now);
  now += 31 * kSecondNs;
  room.Tick(now);
  EXPECT_EQ(output.closed[4], "idle too long");
  EXPECT_EQ(output.closed.count(1), 0u);
}

// The host's hash is the room's. A watcher's hashes count for nothing; a
// seated device whose hash differs (before the host's came or after) is
// told to start again, and its hashes count no more on that connection;
// back on a new one, a second difference lets it alone go, with a word
// naming the tick, its seat free. The room plays on for the others.
TEST_F(RoomTest, OnlyTheHostsHashesCountAndAnOddDeviceStartsAgainThenGoes) {
  JoinFour();
  ASSERT_EQ(room.Join(5, "watcher", now), 0);
  output.Take(5);
  for (int i = 0; i < 60; ++i) room.Tick(now);
  for (int id = 1; id <= 5; ++id) output.Take(id);
  room.Receive(5, "hash 18 00000000000000ff", now);  // a watcher's, first: nothing
  room.Receive(2, "hash 18 00000000000000aa", now);
  room.Receive(1, "hash 18 00000000000000aa", now);
  room.Receive(3, "hash 19 00000000000000bb", now);  // not a hashed tick: ignored
  room.Receive(3, "hash 72 00000000000000bb", now);  // not reached yet: ignored
  room.Receive(4, "hash 18 00000000000000aa", now);
  room.Receive(5, "hash 36 00000000000000ee", now);
  room.Receive(3, "hash 36 00000000000000cd", now);  // before the host's
  room.Receive(1, "hash 36 00000000000000cc", now);
  room.Receive(4, "hash 36 00000000000000cc", now);
  EXPECT_FALSE(room.Stopped());
  for (const int id : {1, 2, 4, 5}) EXPECT_EQ(output.Take(id), Messages{}) << id;
  EXPECT_EQ(output.Take(3), (Messages{"again"}));
  room.Receive(3, "hash 54 0000000000000001", now);  // starting again: counts no more
  EXPECT_EQ(output.Take(3), Messages{});
  // The program started again takes its seat back on a new connection and
  // replays the log; its hash differs again.
  room.Leave(3);
  ASSERT_EQ(room.Join(6, "10.0.0.3", now), 0);
  output.Take(6);
  room.Receive(6, "back " + tokens[3], now);
  EXPECT_NE(WelcomeToken(output.Take(6).at(0), "3"), "");
  room.Receive(6, "hash 18 00000000000000aa", now);
  room.Receive(6, "hash 36 00000000000000cd", now);
  EXPECT_EQ(output.Take(6), (Messages{"stop 60 this device's game differs from the host's at tick 36"}));
  EXPECT_EQ(output.closed[6], "this device's game differs from the host's at tick 36");
  EXPECT_FALSE(room.Stopped());
  EXPECT_EQ(output.Take(1).back(), "holders 10.0.0.1 10.0.0.2 - 10.0.0.4");
  room.Tick(now);
  EXPECT_EQ(output.Take(2).back(), "tick 61");
  EXPECT_EQ(output.closed.count(1) + output.closed.count(2) + output.closed.count(4) + output.closed.count(5), 0u);
}

// A seat is taken back by its token: from away, on a new connection that
// had no seat or another (given up); from a connection still open, which
// is closed. A wrong token takes nothing, and every `back` is answered
// with a welcome and the log from its start.
TEST_F(RoomTest, ASeatIsTakenBackByItsToken) {
  JoinFour();
  room.Receive(1, "key a", now);
  room.Tick(now);
  HostShowsTwoPlayerGame();
  room.Leave(2);
  EXPECT_EQ(output.Take(1).back(), "holders 10.0.0.1 away 10.0.0.3 10.0.0.4");
  ASSERT_EQ(room.Join(7, "10.0.0.7", now), 0);
  output.Take(7);
  room.Receive(7, "back " + std::string(kSeatTokenChars, 'f'), now);
  EXPECT_EQ(output.Take(7), (Messages{"welcome 5 watch 00:00:54.93 - " + kHostSettings, "tick 1 a"}));
  room.Receive(7, "back " + tokens[2], now);
  EXPECT_EQ(output.Take(7), (Messages{"welcome 5 2 00:00:54.93 " + tokens[2] + " " + kHostSettings, "tick 1 a",
                                      "holders 10.0.0.1 10.0.0.7 10.0.0.3 10.0.0.4"}));
  EXPECT_EQ(room.SeatOf(7), 2);
  room.Receive(7, "key u", now);  // seat 2's key, kept
  // Seat 3's token on another connection: the old one goes.
  ASSERT_EQ(room.Join(8, "10.0.0.8", now), 0);
  room.Receive(8, "back " + tokens[3], now);
  EXPECT_EQ(output.closed[3], "its seat was taken back on another connection");
  EXPECT_EQ(room.SeatOf(8), 3);
  EXPECT_FALSE(room.Stopped());
  room.Tick(now);
  EXPECT_EQ(output.Take(4).back(), "tick 2 u");
}

// The host's settings are the room's: the devices that join before the
// host has named them are welcomed once it does, with them and the log so
// far; what anyone else says of settings, or the host again, changes
// nothing. The log begins with them, whatever came before.
TEST_F(RoomTest, EveryDeviceIsWelcomedWithTheHostsSettings) {
  ASSERT_EQ(room.Join(1, "host", now), 1);
  ASSERT_EQ(room.Join(2, "early", now), 2);
  ASSERT_EQ(room.Join(3, "third", now), 3);
  room.Receive(2, "settings 0100000000000000", now);  // not welcomed yet: not heard
  room.Receive(1, "key a", now);
  room.Tick(now);
  room.Tick(now);
  EXPECT_EQ(output.Take(2), Messages{});
  EXPECT_EQ(output.Take(3), Messages{});
  EXPECT_EQ(log.text, "");
  EXPECT_FALSE(room.Settings().named);
  room.Receive(1, "settings " + kHostSettings, now);
  EXPECT_TRUE(room.Settings().named);
  EXPECT_NE(WelcomeToken(output.Take(1).at(0), "1"), "");  // the host's own, at once, names none
  for (const int id : {2, 3}) {
    const Messages joined = output.Take(id);
    ASSERT_EQ(joined.size(), 4u) << id;
    tokens[id] = WelcomeToken(joined[0], std::to_string(id));
    EXPECT_NE(tokens[id], "") << joined[0];
    EXPECT_EQ(joined[1], "tick 1 a");
    EXPECT_EQ(joined[2], "tick 2");
    EXPECT_EQ(joined[3], "holders host early third -");
  }
  EXPECT_EQ(log.settings, kHostSettings);
  EXPECT_EQ(log.text, "begin 1000;t[a]t");
  room.Receive(1, "settings none", now);
  room.Receive(2, "settings none", now);
  EXPECT_EQ(room.Settings().bytes, std::string("\x02\0\0\0\0\0\0\0", 8));
  // Taken back by its token, a seat is welcomed with the same settings.
  room.Leave(2);
  ASSERT_EQ(room.Join(4, "back again", now), 4);
  output.Take(4);
  room.Receive(4, "back " + tokens[2], now);
  EXPECT_EQ(WelcomeToken(output.Take(4).at(0), "2"), tokens[2]);
  EXPECT_EQ(output.closed.size(), 0u);
}

// A room whose host never named its settings logs without them.
TEST(RoomLogTest, ARoomThatEndsBeforeTheHostsSettingsLogsWithoutThem) {
  FakeRoomOutput output;
  StepText log;
  {
    Room room{1000, output, &log};
    ASSERT_EQ(room.Join(1, "host", 0), 1);
    room.Tick(0);
    EXPECT_EQ(log.text, "");
  }
  EXPECT_EQ(log.settings, "untold");
  EXPECT_EQ(log.text, "begin 1000;t");
}

TEST_F(RoomTest, AFullRoomRefusesMore) {
  for (int id = 1; id <= 16; ++id) {
    EXPECT_GE(room.Join(id, "x", now), 0);
    if (id == 1) room.Receive(1, "settings none", now);
  }
  EXPECT_EQ(room.Join(17, "x", now), -1);
}

}  // namespace

namespace {

// The ticks a connection was sent, as their numbers with a * for keys.
std::string TicksSent(FakeRoomOutput& output, int connection) {
  std::string ticks;
  for (const std::string& message : output.Take(connection)) {
    if (message.rfind("tick ", 0) != 0) continue;
    const size_t space = message.find(' ', 5);
    ticks += message.substr(5, space == std::string::npos ? std::string::npos : space - 5);
    ticks += space == std::string::npos ? " " : "* ";
  }
  return ticks;
}

// A device whose program waits for keys alone is sent ticks with keys and
// one in five seconds; keys bring every tick back to every device; a
// request from before the last keys, or `pace every`, leaves every tick
// coming.
TEST_F(RoomTest, ADeviceThatWaitsForKeysIsSentTicksWithKeysAndOneInFiveSeconds) {
  JoinFour();
  const auto tick_to = [&](uint64_t tick) {
    while (room.CurrentTick() < tick) room.Tick(now);
  };
  tick_to(kQuietTickEvery - 3);
  for (int id = 1; id <= 4; ++id) output.Take(id);
  const std::string last = std::to_string(kQuietTickEvery - 3);
  room.Receive(2, "pace keyed " + last, now);
  room.Receive(3, "pace keyed " + last, now);
  tick_to(kQuietTickEvery + 3);
  const std::string quiet = std::to_string(kQuietTickEvery) + " ";
  EXPECT_EQ(TicksSent(output, 2), quiet);
  EXPECT_EQ(std::count(output.sent[4].begin(), output.sent[4].end(), std::string("tick ") + quiet.substr(0, quiet.size() - 1)), 1);
  EXPECT_EQ(output.Take(4).size(), 6u) << "every tick to a device that did not ask";
  room.Receive(1, "key a", now);  // into the next tick
  room.Receive(3, "pace every", now);
  const uint64_t keyed = room.CurrentTick() + 1;
  tick_to(keyed + 2);
  const std::string after_keys =
      std::to_string(keyed) + "* " + std::to_string(keyed + 1) + " " + std::to_string(keyed + 2) + " ";
  EXPECT_EQ(TicksSent(output, 2), after_keys) << "keys bring every tick back";
  EXPECT_EQ(TicksSent(output, 3), quiet + after_keys);
  room.Receive(2, "pace keyed " + std::to_string(keyed - 1), now);  // sent before the keys came
  room.Receive(3, "pace keyed " + std::to_string(keyed + 2), now);
  tick_to(2 * kQuietTickEvery);
  EXPECT_EQ(TicksSent(output, 3), std::to_string(2 * kQuietTickEvery) + " ");
  EXPECT_EQ(output.Take(2).size(), 2 * kQuietTickEvery - (keyed + 2)) << "a request from before the keys";
  EXPECT_EQ(std::count(log.text.begin(), log.text.end(), 't'), static_cast<long>(2 * kQuietTickEvery))
      << "the log has every tick, as before: " << log.text;
  EXPECT_NE(log.text.find("[a]"), std::string::npos) << log.text;
}

}  // namespace
