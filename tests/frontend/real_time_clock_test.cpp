// The real-time machines' clock: tick counts on the steady clock, the edges
// they sleep until and stamp notes at, the blink phase; and their standard
// output's line ends.
#include <gtest/gtest.h>

#include <string>

#include "machine/frontend/real_time_clock.h"
#include "machine/frontend/stdout_lines.h"

namespace {

constexpr uint64_t kStart = 5'000'000'000;       // the steady clock at start-up
constexpr uint64_t kNoon = 12 * 3600 * kNsPerSecond;
constexpr uint64_t kHalfBlink = 267'000'000;

// The next edge is later than now, belongs to the next tick, and nothing
// between now and it changes the count.
TEST(RealTimeClock, NextTickEdgeIsWhereTheCountChanges) {
  RealTimeClock clock(kStart, kNoon);
  SpeakerStamper stamper;
  for (const uint64_t elapsed : {uint64_t{0}, uint64_t{1}, uint64_t{54'925'000}, uint64_t{54'926'000},
                                 uint64_t{3'600'000'000'000}}) {
    SCOPED_TRACE(elapsed);
    const uint64_t now = kStart + elapsed;
    const uint32_t count = clock.TickCount(now, stamper);
    const uint64_t edge = clock.NextTickEdgeNs(now);
    ASSERT_GT(edge, now);
    EXPECT_EQ(clock.TickCount(edge - 1, stamper), count);
    EXPECT_EQ(clock.TickCount(edge, stamper), count + 1);
  }
}

TEST(RealTimeClock, CountsFromTheTimeOfDayAndWrapsAtMidnight) {
  SpeakerStamper stamper;
  RealTimeClock noon(kStart, kNoon);
  EXPECT_EQ(noon.TickCount(kStart, stamper), TicksForTimeOfDay({12, 0, 0, 0}));
  const TimeOfDay later = noon.TimeOfDayAt(kStart + 90 * kNsPerSecond + kNsPerSecond / 2);
  EXPECT_EQ(later.hours, 12);
  EXPECT_EQ(later.minutes, 1);
  EXPECT_EQ(later.seconds, 30);
  RealTimeClock before_midnight(kStart, kNsPerDay - kNsPerSecond);
  EXPECT_GT(before_midnight.TickCount(kStart, stamper), kTicksPerDay - 20);
  EXPECT_LT(before_midnight.TickCount(kStart + 3 * kNsPerSecond / 2, stamper), 20u);
}

// A note posted right after the program saw a new tick is stamped at that
// tick's edge; a second look at the same tick does not move the stamp on.
TEST(RealTimeClock, NewTicksGiveTheStamperTheirEdges) {
  RealTimeClock clock(kStart, kNoon);
  SpeakerStamper stamper;
  const uint64_t edge = clock.NextTickEdgeNs(kStart);
  clock.TickCount(edge + 10'000'000, stamper);  // first look, 10 ms into the tick
  EXPECT_EQ(stamper.Stamp(edge + 11'000'000), edge);
  stamper.NoteKey();
  clock.TickCount(edge + 12'000'000, stamper);  // the same tick again: no edge
  EXPECT_EQ(stamper.Stamp(edge + 13'000'000), edge + 13'000'000);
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
    EXPECT_EQ(clock.BlinkOn(kStart + c.elapsed, kHalfBlink), c.on);
    EXPECT_EQ(clock.NextBlinkChangeNs(kStart + c.elapsed, kHalfBlink), kStart + c.next_change);
  }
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
