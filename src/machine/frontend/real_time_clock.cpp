// The tick count, its edges and the blink phase of a real-time machine.
#include "machine/frontend/real_time_clock.h"

// Measures each reading from start_ns_, and adds start_ns_ back to the moments it returns, so
// callers deal in steady time only.
uint32_t RealTimeClock::TickCount(uint64_t now_ns, SpeakerStamper& stamper) {
  const uint64_t ticks = clock_.TicksAt(Elapsed(now_ns));
  // last_ticks_ starts at the largest value, so the first reading also counts as a new tick.
  if (ticks != last_ticks_) {
    last_ticks_ = ticks;
    stamper.NoteNewTick(start_ns_ + clock_.EdgeNs(ticks));
  }
  return static_cast<uint32_t>(ticks % kTicksPerDay);
}

TimeOfDay RealTimeClock::TimeOfDayAt(uint64_t now_ns) const {
  return TimeOfDayForTicks(clock_.CountAt(Elapsed(now_ns)));
}

uint64_t RealTimeClock::NextTickEdgeNs(uint64_t now_ns) const {
  return start_ns_ + clock_.EdgeNs(clock_.TicksAt(Elapsed(now_ns)) + 1);
}

bool RealTimeClock::BlinkOn(uint64_t now_ns, uint64_t half_period_ns) const {
  return Elapsed(now_ns) / half_period_ns % 2 == 0;
}

uint64_t RealTimeClock::NextBlinkChangeNs(uint64_t now_ns, uint64_t half_period_ns) const {
  // With a half period of 100, 250 elapsed gives 300; exactly 300 gives 400.
  return start_ns_ + (Elapsed(now_ns) / half_period_ns + 1) * half_period_ns;
}
