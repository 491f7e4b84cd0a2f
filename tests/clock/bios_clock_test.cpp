// The terminal machine's clock: the tick rate, the edges, the daily wrap.
#include <gtest/gtest.h>

#include "pc/clock/bios_clock.h"
#include "pc/machine.h"

TEST(BiosClock, CountsTicksAtThePitRate) {
  const BiosClock clock(0);
  EXPECT_EQ(clock.TicksAt(0), 0u);
  // One hour is 65,543.8 ticks; a day 1,573,040.
  EXPECT_EQ(clock.TicksAt(3600 * kNsPerSecond), 65543u);
  // 86,400 s hold 1,573,042.4 ticks; the count wraps at 1,573,040.
  EXPECT_EQ(clock.TicksAt(kNsPerDay), 1573042u);
  EXPECT_EQ(clock.CountAt(kNsPerDay), 2u);
  EXPECT_EQ(clock.CountAt(kNsPerDay + kNsPerSecond), 20u);
}

TEST(BiosClock, StartsAtTheLocalTimeOfDay) {
  // 12:00:00.00 is the count the DOS time service uses for noon.
  const uint64_t noon_ns = 12 * 3600 * kNsPerSecond;
  const BiosClock clock(noon_ns);
  EXPECT_EQ(clock.CountAt(0), TicksForTimeOfDay(TimeOfDay{12, 0, 0, 0}));
  // One second before midnight: the count falls back to 0 on the way.
  const BiosClock late(kNsPerDay - kNsPerSecond);
  EXPECT_EQ(late.CountAt(0), 1573024u);
  EXPECT_EQ(late.CountAt(2 * kNsPerSecond), 20u);
}

TEST(BiosClock, EdgesAreTheFirstNanosecondOfEachTick) {
  for (uint64_t start : {uint64_t{0}, uint64_t{123456789}, 12 * 3600 * kNsPerSecond + 7}) {
    const BiosClock clock(start);
    const uint64_t first = clock.TicksAt(0);
    for (uint64_t ticks = first + 1; ticks < first + 40; ++ticks) {
      const uint64_t edge = clock.EdgeNs(ticks);
      EXPECT_EQ(clock.TicksAt(edge), ticks);
      EXPECT_EQ(clock.TicksAt(edge - 1), ticks - 1);
    }
    // Twenty ticks are 20 x 65,536 / 1,193,182 s, to the nanosecond.
    const uint64_t span = clock.EdgeNs(first + 21) - clock.EdgeNs(first + 1);
    EXPECT_NEAR(static_cast<double>(span), 20 * 65536 * 1e9 / 1193182, 1.0);
  }
}

TEST(BiosClock, AnchoredAtATickStartBeginsWithThatWholeTick) {
  for (uint64_t ticks : {uint64_t{0}, uint64_t{1}, uint64_t{786520}, uint64_t{kTicksPerDay - 1}}) {
    const BiosClock clock(TickEdgeNs(ticks));
    EXPECT_EQ(clock.TicksAt(0), ticks);
    // The first edge comes one whole tick later, not sooner.
    EXPECT_EQ(clock.EdgeNs(ticks + 1), TickEdgeNs(ticks + 1) - TickEdgeNs(ticks));
    EXPECT_EQ(clock.TicksAt(clock.EdgeNs(ticks + 1) - 1), ticks);
  }
}
