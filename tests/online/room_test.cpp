// The room with fake connections and a fake clock: seats in the order of
// joining, keys stamped with the seat and filtered by it, one bundle a tick
// into the log, late joiners caught up, the limits, the host's departure
// and the screen hashes compared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/fake_room_output.h"
#include "online/step_text.h"
#include "online/room/room.h"

namespace {

using Messages = std::vector<std::string>;
constexpr uint64_t kSecondNs = 1000000000;

class RoomTest : public ::testing::Test {
 protected:
  // Host and three more joined, the joins' messages forgotten.
  void JoinFour() {
    for (int id = 1; id <= 4; ++id) ASSERT_EQ(room.Join(id, "10.0.0." + std::to_string(id), now), id);
    for (int id = 1; id <= 4; ++id) output.Take(id);
  }
  // The host reports a two-player game with the legends' keys.
  void HostShowsTwoPlayerGame() { room.Receive(1, "game 2 QWAS RTDF U7J4 P/L*", now); }

  FakeRoomOutput output;
  StepText log;
  uint64_t now = 5 * kSecondNs;
  Room room{1000, output, &log};
};

TEST_F(RoomTest, SeatsGoInJoinOrderAndTheRestWatch) {
  EXPECT_EQ(room.Join(7, "host", now), 1);
  EXPECT_EQ(output.Take(7), (Messages{"welcome 2 1 00:00:54.93", "holders host - - -"}));
  EXPECT_EQ(room.Join(8, "b", now), 2);
  EXPECT_EQ(room.Join(9, "c", now), 3);
  EXPECT_EQ(room.Join(10, "d", now), 4);
  EXPECT_EQ(room.Join(11, "e", now), 0);
  EXPECT_EQ(output.Take(11), (Messages{"welcome 2 watch 00:00:54.93"}));
  EXPECT_EQ(output.Take(7).back(), "holders host b c d");
  EXPECT_EQ(room.Join(8, "again", now), -1);  // one connection, one join
  // A seat given up is taken by the next to join while no game runs.
  room.Leave(9);
  EXPECT_EQ(output.Take(7).back(), "holders host b - d");
  EXPECT_EQ(room.Join(12, "f", now), 3);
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
  EXPECT_EQ(output.Take(20), (Messages{"welcome 2 watch 00:00:54.93", "tick 1 2", "tick 7 \\r", "tick 8"}));
  // Back at the menu, a free seat is given again.
  room.Receive(1, "game 0", now);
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

TEST_F(RoomTest, IdleConnectionsAreClosed) {
  JoinFour();
  now += 30 * kSecondNs;
  for (int id = 1; id <= 3; ++id) room.Receive(id, "hash 18 0000000000000001", now);
  now += 31 * kSecondNs;
  room.Tick(now);
  EXPECT_EQ(output.closed[4], "idle too long");
  EXPECT_EQ(output.closed.count(1), 0u);
}

TEST_F(RoomTest, DifferingScreenHashesStopTheGameAtTheirTick) {
  JoinFour();
  for (int i = 0; i < 40; ++i) room.Tick(now);
  room.Receive(1, "hash 18 00000000000000aa", now);
  room.Receive(2, "hash 18 00000000000000aa", now);
  room.Receive(3, "hash 19 00000000000000bb", now);  // not a hashed tick: ignored
  room.Receive(3, "hash 54 00000000000000bb", now);  // not reached yet: ignored
  EXPECT_FALSE(room.Stopped());
  room.Receive(4, "hash 36 00000000000000cc", now);
  room.Receive(3, "hash 36 00000000000000cd", now);
  EXPECT_TRUE(room.Stopped());
  EXPECT_EQ(output.Take(2).back(), "stop 40 the devices' games differ at tick 36");
}

TEST_F(RoomTest, AFullRoomRefusesMore) {
  for (int id = 1; id <= 16; ++id) EXPECT_GE(room.Join(id, "x", now), 0);
  EXPECT_EQ(room.Join(17, "x", now), -1);
}

}  // namespace
