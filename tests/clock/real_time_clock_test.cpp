// The real-time machines' clock: tick counts on the steady clock (or by
// the steps of a recorded or played run), the edges they sleep until and
// stamp notes at, the blink phase; and their standard output's line ends.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pc/clock/real_time_clock.h"
#include "pc/text/stdout_lines.h"

namespace {

constexpr uint64_t kStart = 5'000'000'000;       // the steady clock at start-up
constexpr uint64_t kNoon = 12 * 3600 * kNsPerSecond;
constexpr uint64_t kHalfBlink = RealTimeClock::kBlinkHalfPeriodNs;

// The next edge is later than now, belongs to the next tick, and nothing
// between now and it changes the count.
TEST(RealTimeClock, NextTickEdgeIsWhereTheCountChanges) {
  RealTimeClock clock(kStart, kNoon);
  for (const uint64_t elapsed : {uint64_t{0}, uint64_t{1}, uint64_t{54'925'000}, uint64_t{54'926'000},
                                 uint64_t{3'600'000'000'000}}) {
    SCOPED_TRACE(elapsed);
    const uint64_t now = kStart + elapsed;
    const uint32_t count = clock.TickCount(now);
    const uint64_t edge = clock.NextTickEdgeNs(now);
    ASSERT_GT(edge, now);
    EXPECT_EQ(clock.TickCount(edge - 1), count);
    EXPECT_EQ(clock.TickCount(edge), count + 1);
  }
}

TEST(RealTimeClock, CountsFromTheTimeOfDayAndWrapsAtMidnight) {
  RealTimeClock noon(kStart, kNoon);
  EXPECT_EQ(noon.TickCount(kStart), TicksForTimeOfDay({12, 0, 0, 0}));
  const TimeOfDay later = noon.TimeOfDayAt(kStart + 90 * kNsPerSecond + kNsPerSecond / 2);
  EXPECT_EQ(later.hours, 12);
  EXPECT_EQ(later.minutes, 1);
  EXPECT_EQ(later.seconds, 30);
  RealTimeClock before_midnight(kStart, kNsPerDay - kNsPerSecond);
  EXPECT_GT(before_midnight.TickCount(kStart), kTicksPerDay - 20);
  EXPECT_LT(before_midnight.TickCount(kStart + 3 * kNsPerSecond / 2), 20u);
}

// The first look at a tick gives that tick's edge, for the stamp of a note
// posted right after it; a second look at the same tick gives none.
TEST(RealTimeClock, NewTicksGiveTheirEdgesOnce) {
  RealTimeClock clock(kStart, kNoon);
  const uint64_t edge = clock.NextTickEdgeNs(kStart);
  clock.TickCount(edge + 10'000'000);  // first look, 10 ms into the tick
  EXPECT_EQ(clock.TakeNewTickEdge(), edge);
  EXPECT_EQ(clock.TakeNewTickEdge(), std::nullopt) << "told once";
  clock.TickCount(edge + 12'000'000);  // the same tick again: no edge
  EXPECT_EQ(clock.TakeNewTickEdge(), std::nullopt);
}

// An idle machine sleeps to the next tick edge while the program watches the
// clock, and waits for a key (up to a second) once it has gone an idle
// period without reading it: each idle point starts a new period.
TEST(RealTimeClock, IdleWakeIsTheTickEdgeOnlyForAProgramReadingTheClock) {
  RealTimeClock clock(kStart, kNoon);
  const uint64_t keys_only = RealTimeClock::kKeysOnlySleepNs;
  uint64_t now = kStart + 1'000'000;
  EXPECT_EQ(clock.IdleWakeNs(now), now + keys_only) << "no reading since start-up";
  clock.TickCount(now);
  EXPECT_EQ(clock.IdleWakeNs(now), clock.NextTickEdgeNs(now)) << "read in this period";
  now += 3'000'000;
  EXPECT_EQ(clock.IdleWakeNs(now), now + keys_only) << "keys only in this period";
  EXPECT_EQ(clock.IdleWakeNs(now), now + keys_only) << "and in the next";
  clock.TickCount(now);
  EXPECT_EQ(clock.IdleWakeNs(now), clock.NextTickEdgeNs(now)) << "reading again";
}

struct BlinkCase {
  uint64_t elapsed;
  bool on;
  uint64_t next_change;  // since start-up
};

const BlinkCase kBlinkCases[] = {
    {0, true, kHalfBlink},
    {kHalfBlink - 1, true, kHalfBlink},
    {kHalfBlink, false, 2 * kHalfBlink},
    {2 * kHalfBlink + 5, true, 3 * kHalfBlink},
    {7 * kHalfBlink + 100, false, 8 * kHalfBlink},
};

TEST(RealTimeClock, BlinkPhaseAndItsNextChange) {
  const RealTimeClock clock(kStart, kNoon);
  for (const BlinkCase& c : kBlinkCases) {
    SCOPED_TRACE(c.elapsed);
    EXPECT_EQ(clock.BlinkOn(kStart + c.elapsed), c.on);
    EXPECT_EQ(clock.NextBlinkChangeNs(kStart + c.elapsed), kStart + c.next_change);
  }
}

std::string Text(const TimeOfDay& time) {
  return std::to_string(time.hours) + ":" + std::to_string(time.minutes) + ":" +
         std::to_string(time.seconds) + "." + std::to_string(time.hundredths);
}

// A played recording starts at the very start of its own first tick,
// whatever the time of day, and its count moves by its steps, not by real
// time; notes are stamped at the edges of the ticks stepped to.
TEST(SteppedRealTimeClock, APlayedRecordingCountsFromItsOwnStartByItsSteps) {
  Recording recording;
  recording.start_count = 1000;
  recording.steps = {IdleStep{IdleStep::kNextTick, 2, {}}, IdleStep{IdleStep::kKeys, 0, "a"}};
  SteppedInput input(std::move(recording));
  RealTimeClock clock(kStart, kNoon, &input);
  const uint64_t first_edge = clock.NextTickEdgeNs(kStart);
  const uint64_t second_edge = clock.NextTickEdgeNs(first_edge);
  const uint64_t in_first = first_edge + 1000;
  const uint64_t in_second = second_edge + 1000;
  EXPECT_EQ(clock.TickCount(in_first), 1000u) << "real time alone moved the count";
  EXPECT_EQ(Text(clock.TimeOfDayAt(in_first)), Text(TimeOfDayForTicks(1000)));
  EXPECT_EQ(clock.TakeStep(in_first, 64).kind, IdleStep::kNextTick);
  EXPECT_EQ(clock.TickCount(in_first), 1001u);
  EXPECT_EQ(clock.TakeNewTickEdge(), first_edge);
  EXPECT_EQ(clock.TakeStep(in_first + 1000, 64).kind, IdleStep::kSleep) << "the next tick is not due";
  EXPECT_EQ(clock.TakeStep(in_second, 64).kind, IdleStep::kNextTick);
  EXPECT_EQ(clock.TickCount(in_second), 1002u);
  EXPECT_EQ(clock.TakeNewTickEdge(), second_edge);
  const IdleStep keys = clock.TakeStep(in_second, 64);
  EXPECT_EQ(keys.kind, IdleStep::kKeys);
  EXPECT_EQ(keys.keys, "a");
  EXPECT_EQ(clock.TakeStep(in_second, 64).kind, IdleStep::kSleep) << "over, and no key pressed";
}

// Keeps the count a recorded run starts at.
class StartCountNote : public StepRecorder {
 public:
  void Begin(uint32_t start_count) override { start = start_count; }
  void NextTick() override {}
  void Keys(std::string_view) override {}
  uint32_t start = ~0u;
};

// A recorded run starts at the time of day, and after a stall its count
// and time of day go on from where they were (as gurdo-sim will replay
// them), while its notes keep to the real tick edges.
TEST(SteppedRealTimeClock, ARecordedRunLeavesAStallOut) {
  StartCountNote note;
  SteppedInput input(note);
  RealTimeClock clock(kStart, kNoon, &input);
  const uint32_t noon = TicksForTimeOfDay({12, 0, 0, 0});
  EXPECT_EQ(note.start, noon);
  RealTimeClock unstepped(kStart, kNoon);
  uint64_t edge_of_tick_100 = kStart;
  for (int tick = 0; tick < 100; ++tick) edge_of_tick_100 = unstepped.NextTickEdgeNs(edge_of_tick_100);
  const uint64_t stalled = edge_of_tick_100 + 1000;
  EXPECT_EQ(clock.TickCount(stalled), noon);
  EXPECT_EQ(clock.TakeStep(stalled, 64).kind, IdleStep::kNextTick);
  EXPECT_EQ(clock.TickCount(stalled), noon + 1);
  EXPECT_EQ(Text(clock.TimeOfDayAt(stalled)), Text(TimeOfDayForTicks(noon + 1)));
  EXPECT_EQ(clock.TakeNewTickEdge(), edge_of_tick_100);
  EXPECT_EQ(clock.TakeStep(stalled, 64).kind, IdleStep::kSleep) << "caught up";
}

struct LineCase {
  std::string in;
  std::string out;
};

TEST(StdoutLines, DosLineEndsBecomeLinuxOnes) {
  const LineCase cases[] = {
      {"Gurdo for LX ver 1.02 - Linux edition\r\n", "Gurdo for LX ver 1.02 - Linux edition\n"},
      {"a\r\nb\r\n", "a\nb\n"},
      {"no end", "no end"},
      {"a lone \r stays", "a lone \r stays"},
      {"\r\r\n", "\r\n"},
      {"\n", "\n"},
      {"", ""},
  };
  for (const LineCase& c : cases) EXPECT_EQ(WithLinuxLineEnds(c.in), c.out) << c.in;
}

}  // namespace
