// Clock waits and intervals on the virtual clock, and the keyboard.
#include "console/devices.h"

#include "support/fresh_program.h"

using ClockTest = FreshProgram;

TEST_F(ClockTest, WaitsLastTheirLengthAcrossTheWrapOfTheReading) {
  sim.SetStartTicks(65530);
  WaitTicks(20);
  EXPECT_EQ(ReadTicks(), 14);
  EXPECT_EQ(sim.ElapsedTicks(), 20u);
}

TEST_F(ClockTest, WaitOfZeroReturnsAtOnceAndStillDiscardsTypeAhead) {
  WaitTicks(0);
  sim.TypeBytes("\x1B" "a");
  WaitTicksOrEsc(0);
  EXPECT_EQ(sim.ElapsedTicks(), 0u);
  EXPECT_EQ(sim.KeysWaiting(), 0u);
}

TEST_F(ClockTest, MidnightEndsAWaitAtOnce) {
  sim.SetStartTicks(kTicksPerDay - 3);
  WaitTicks(100);
  EXPECT_EQ(sim.ElapsedTicks(), 3u);
  EXPECT_EQ(ReadTicks(), 0);
}

TEST_F(ClockTest, IntervalAcrossTheWrapLastsItsFullLength) {
  sim.SetStartTicks(65530);
  StartInterval();
  int steps = 0;
  while (!IntervalElapsed(22)) {
    sim.AdvanceOneTick();
    ++steps;
  }
  EXPECT_EQ(steps, 22);
}

TEST_F(ClockTest, IntervalOfZeroIsAlwaysElapsed) {
  StartInterval();
  EXPECT_TRUE(IntervalElapsed(0));
  EXPECT_TRUE(IntervalElapsed(0));
}

TEST_F(ClockTest, ALateIntervalFiresOnceAndRestartsFromNow) {
  StartInterval();
  WaitTicks(21);  // a blocking effect while the stage delay is 6
  EXPECT_TRUE(IntervalElapsed(6));
  EXPECT_FALSE(IntervalElapsed(6));
  WaitTicks(5);
  EXPECT_FALSE(IntervalElapsed(6));
  WaitTicks(1);
  EXPECT_TRUE(IntervalElapsed(6));
}

TEST_F(ClockTest, WaitOrEscFlushesTypeAheadAndEndsOnlyOnALaterEsc) {
  sim.TypeBytes("\x1B" "ab");
  sim.TypeBytesAt(5, "x");
  sim.TypeBytesAt(9, "\x1B" "y");
  WaitTicksOrEsc(30);
  EXPECT_EQ(sim.ElapsedTicks(), 9u);
  // The ESC that ended the wait was consumed, the key after it was not.
  EXPECT_EQ(PollKey(), 'y');
}

TEST_F(ClockTest, WaitOrEscRunsItsFullLengthWithoutEsc) {
  sim.TypeBytesAt(3, "q");
  WaitTicksOrEsc(30);
  EXPECT_EQ(sim.ElapsedTicks(), 30u);
  EXPECT_EQ(PollKey(), 0);  // the key typed meanwhile was discarded
}

TEST_F(ClockTest, TimeOfDayFollowsTheTickCount) {
  sim.SetStartTicks(TicksForTimeOfDay({13, 45, 10, 50}));
  const TimeOfDay time = GetTime();
  EXPECT_EQ(time.hours, 13);
  EXPECT_EQ(time.minutes, 45);
  EXPECT_EQ(time.seconds, 10);
  EXPECT_NEAR(time.hundredths, 50, 6);
}

TEST_F(ClockTest, AnExtendedKeyArrivesAsZeroThenItsScanCode) {
  sim.TypeBytes(std::string("\0H", 2));
  EXPECT_EQ(PollKey(), 0);
  EXPECT_EQ(PollKey(), 72);
  EXPECT_EQ(PollKey(), 0);
  sim.TypeBytes("abc");
  FlushKeys();
  EXPECT_EQ(PollKey(), 0);
}

TEST_F(ClockTest, ASimulatedHourCostsNoRealTime) {
  sim.tick_limit = 70000;
  WaitTicks(65535);
  EXPECT_EQ(sim.ElapsedTicks(), 65535u);
}

// However many times the program has read an unchanged clock, the reading
// that starts a wait is the present one: going idle may move time on only
// after that reading, never under it.
TEST_F(ClockTest, AWaitBegunAfterManyUnchangedReadingsLastsItsLength) {
  for (int reads = 0; reads < 40; ++reads) {
    SimMachine machine;
    AttachMachine(machine);
    const uint16_t first = ReadTicks();
    for (int i = 0; i < reads; ++i) ReadTicks();
    const uint64_t start = machine.ElapsedTicks();
    WaitTicks(3);
    EXPECT_EQ(machine.ElapsedTicks() - start, 3u) << reads << " readings first";
    EXPECT_EQ(static_cast<uint16_t>(ReadTicks() - first), machine.ElapsedTicks());
  }
}
