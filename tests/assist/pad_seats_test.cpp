// Game pads at the table: seats in the order pads come, the standard
// mapping's buttons, the stick's dead zone, each control held until let go,
// and a lost pad's keys let go. What each control types in each scene is
// tested with the program (scene_controls_test.cpp).
#include "assist/pad_seats.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "assist/pad_keys.h"
#include "assist/pad_stick.h"
#include "pc/input/stepped_input.h"

namespace {

// The core's held keys, as a record of what the pads asked.
class FakeSink : public HeldKeySink {
 public:
  void HoldKeys(int holder, const std::string& keys) override {
    held[holder] = keys;
    log.push_back("hold " + keys);
  }
  void ReleaseKeys(int holder) override {
    log.push_back("release " + held[holder]);
    held.erase(holder);
  }
  std::map<int, std::string> held;
  std::vector<std::string> log;
};

Scene Game(int seats) {
  Scene scene;
  scene.kind = SceneKind::kGame;
  scene.seat_count = seats;
  const SeatLegend legends[4] = {{"CV", "BN"}, {"QW", "ZX"}, {"3M", "9O"}, {"7U", "RE"}};
  for (int s = 0; s < 4; ++s) scene.seats[s] = legends[s];
  return scene;
}

Scene OfKind(SceneKind kind) {
  Scene scene;
  scene.kind = kind;
  return scene;
}

TEST(PadKeys, TheStandardMappingsButtons) {
  const PadControl expected[] = {
      PadControl::kA, PadControl::kB, PadControl::kX, PadControl::kY, PadControl::kLeftShoulder,
      PadControl::kRightShoulder, PadControl::kNone, PadControl::kNone, PadControl::kBack, PadControl::kStart,
      PadControl::kLeftStick, PadControl::kRightStick, PadControl::kUp, PadControl::kDown, PadControl::kLeft,
      PadControl::kRight, PadControl::kGuide, PadControl::kNone};
  for (int i = -1; i < 18; ++i) {
    EXPECT_EQ(StandardButton(i), i < 0 ? PadControl::kNone : expected[i]) << "button " << i;
  }
}

TEST(PadStick, ADeadZoneWithHysteresis) {
  struct Step {
    float x, y;
    PadControl released, pressed;
  };
  const PadControl kNone = PadControl::kNone;
  const Step steps[] = {
      {0.2f, 0.1f, kNone, kNone},                               // inside the dead zone
      {0.49f, 0.0f, kNone, kNone},                              // not yet
      {0.6f, 0.1f, kNone, PadControl::kStickRight},             // past it
      {0.35f, 0.0f, kNone, kNone},                              // back a little: still held
      {0.4f, -0.45f, kNone, kNone},                             // round towards up, right still past release
      {0.25f, -0.6f, PadControl::kStickRight, PadControl::kStickUp},  // now up
      {0.0f, -0.31f, kNone, kNone},
      {0.0f, -0.29f, PadControl::kStickUp, kNone},              // let go inside the release line
      {-0.8f, 0.7f, kNone, PadControl::kStickLeft},             // the axis pushed furthest
      {0.0f, 0.9f, PadControl::kStickLeft, PadControl::kStickDown},
      {0.0f, 0.0f, PadControl::kStickDown, kNone},
  };
  PadStick stick;
  int i = 0;
  for (const Step& step : steps) {
    const PadStick::Change change = stick.Move(step.x, step.y);
    EXPECT_EQ(change.released, step.released) << "step " << i;
    EXPECT_EQ(change.pressed, step.pressed) << "step " << i;
    ++i;
  }
}

TEST(PadSeats, PadsTakeSeatsInTheOrderTheyComeAndALostPadsSeatIsTakenAgain) {
  FakeSink sink;
  PadSeats seats(sink);
  for (int pad : {7, 3, 9, 12, 20}) seats.Connected(pad);
  seats.Connected(3);  // known already
  EXPECT_EQ(seats.PadCount(), 5);
  EXPECT_EQ(seats.SeatOf(7), 1);
  EXPECT_EQ(seats.SeatOf(3), 2);
  EXPECT_EQ(seats.SeatOf(9), 3);
  EXPECT_EQ(seats.SeatOf(12), 4);
  EXPECT_EQ(seats.SeatOf(20), 0);  // a fifth pad waits
  EXPECT_EQ(seats.SeatOf(99), 0);
  seats.Lost(3);  // the others keep theirs; the waiting pad sits down
  EXPECT_EQ(seats.SeatOf(7), 1);
  EXPECT_EQ(seats.SeatOf(20), 2);
  EXPECT_EQ(seats.SeatOf(9), 3);
  EXPECT_EQ(seats.SeatOf(12), 4);
  seats.Lost(9);
  seats.Lost(7);
  seats.Connected(30);  // the lowest free seat
  EXPECT_EQ(seats.SeatOf(30), 1);
  seats.Connected(31);
  EXPECT_EQ(seats.SeatOf(31), 3);
  for (int pad = 40; pad < 50; ++pad) seats.Connected(pad);
  EXPECT_EQ(seats.PadCount(), PadSeats::kMaxPads);
}

TEST(PadSeats, EachControlHoldsItsKeysUntilLetGoAndALostPadLetsGoOfAll) {
  FakeSink sink;
  PadSeats seats(sink);
  seats.Connected(5);
  seats.Connected(6);
  const Scene game = Game(2);
  seats.Button(5, PadControl::kUp, true, game);
  seats.Button(5, PadControl::kUp, true, game);  // a second down is the same press
  seats.Button(6, PadControl::kA, true, game);
  seats.Button(6, PadControl::kRightShoulder, true, game);
  seats.Stick(5, 0.0f, 0.9f, game);
  seats.Button(6, PadControl::kGuide, true, game);  // stands for nothing: holds nothing
  seats.Button(6, PadControl::kStickUp, true, game);  // not a button
  EXPECT_EQ(sink.log, (std::vector<std::string>{"hold c", "hold z", "hold q", "hold c"}));
  EXPECT_EQ(sink.held.size(), 4u);
  // Every holder is its own and none is a pointer's.
  for (const auto& [holder, keys] : sink.held) EXPECT_GE(holder, PadSeats::kHolderBase) << keys;
  seats.Button(5, PadControl::kUp, false, game);
  seats.Button(6, PadControl::kGuide, false, game);
  EXPECT_EQ(sink.log.back(), "release c");
  EXPECT_EQ(sink.held.size(), 3u);
  // Pad 6 lost: its two keys let go, pad 5's stick still held.
  seats.Lost(6);
  EXPECT_EQ(sink.held.size(), 1u);
  EXPECT_EQ(sink.held.begin()->second, "c");
  // A key held when the scene changes is let go as it was held.
  seats.Stick(5, 0.0f, 0.0f, OfKind(SceneKind::kMenu));
  EXPECT_TRUE(sink.held.empty());
  EXPECT_EQ(sink.log.back(), "release c");
  // Unknown pads do nothing.
  seats.Button(6, PadControl::kA, true, game);
  EXPECT_TRUE(sink.held.empty());
}

TEST(PadSeats, ReleaseAllLetsGoOfEveryPadsKeys) {
  FakeSink sink;
  PadSeats seats(sink);
  seats.Connected(1);
  seats.Connected(2);
  const Scene menu = OfKind(SceneKind::kMenu);
  seats.Button(1, PadControl::kA, true, menu);
  seats.Button(2, PadControl::kLeft, true, menu);
  ASSERT_EQ(sink.held.size(), 2u);
  seats.ReleaseAll();
  EXPECT_TRUE(sink.held.empty());
  // Pressed again after: held again.
  seats.Button(1, PadControl::kA, true, menu);
  EXPECT_EQ(sink.held.size(), 1u);
}

}  // namespace

namespace {

// What two pads hold in a four-player game when the first presses A and
// the second its left shoulder, on a device holding `room_seat` of a room
// (0 watching, -1 in no room).
std::vector<std::string> TwoPadsPlaying(int room_seat) {
  const Scene game = Game(4);
  FakeSink sink;
  PadSeats seats(sink, room_seat);
  seats.Connected(10);
  seats.Connected(11);
  seats.Button(10, PadControl::kA, true, game);
  seats.Button(11, PadControl::kLeftShoulder, true, game);
  return sink.log;
}

// On a device of an online game every pad plays the device's one seat,
// whatever order the pads came in; a watching device's pads play none; a
// device in no room leaves the seats to the pads' order.
TEST(PadSeats, OnAnOnlineDeviceEveryPadPlaysItsSeat) {
  EXPECT_EQ(TwoPadsPlaying(3), (std::vector<std::string>{"hold 9", "hold 3"}));
  EXPECT_EQ(TwoPadsPlaying(0), std::vector<std::string>{}) << "a watcher's pads hold nothing in a game";
  EXPECT_EQ(TwoPadsPlaying(-1), (std::vector<std::string>{"hold b", "hold q"})) << "seats 1 and 2";
}

}  // namespace
