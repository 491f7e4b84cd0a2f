// The BIOS tick count of a real-time machine: a time of day taken once at
// start-up, advanced by the steady clock at exactly 1,193,182 / 65,536 ticks
// per second. Plain arithmetic on nanoseconds, so tests need no real clock.
#pragma once

#include <cstdint>

#include "pc/machine.h"

inline constexpr uint64_t kNsPerSecond = 1000000000;
inline constexpr uint64_t kNsPerDay = 86400 * kNsPerSecond;
inline constexpr uint64_t kPitCountsPerTick = 65536;
// A tick's length in milliseconds (about 54.9), for figures shown in words.
inline constexpr double kTickMs = 1000.0 * kPitCountsPerTick / kPitHz;

class BiosClock {
 public:
  // start_of_day_ns: the local time of day when the steady clock read 0.
  explicit BiosClock(uint64_t start_of_day_ns = 0);

  // Ticks since the anchor's midnight, without the daily wrap: the tick
  // that is running at elapsed_ns on the steady clock.
  uint64_t TicksAt(uint64_t elapsed_ns) const;

  // The BIOS count (0 .. kTicksPerDay - 1) at elapsed_ns.
  uint32_t CountAt(uint64_t elapsed_ns) const;

  // The steady time at which tick number `ticks` (as from TicksAt) begins;
  // never before the anchor.
  uint64_t EdgeNs(uint64_t ticks) const;

 private:
  uint64_t start_of_day_ns_;
};

// The first nanosecond of tick number `ticks`, counted from the start of
// tick 0 (midnight, or a room's start): as a time of day, the anchor of a
// clock that starts at the very start of that tick. Exact for any count.
uint64_t TickEdgeNs(uint64_t ticks);

// The local time of day now, in nanoseconds since midnight.
uint64_t LocalTimeOfDayNs();

// The steady clock in nanoseconds: the time line of the speaker's stamps.
uint64_t SteadyNs();
