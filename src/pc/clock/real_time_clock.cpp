// The tick count, its edges and the blink phase of a real-time machine.
#include "pc/clock/real_time_clock.h"

#include <utility>

namespace {

// In playback the recording's start count replaces the local time. TickEdgeNs rounds up, so
// TicksAt(0) gives exactly that count back.
uint64_t AnchorNs(uint64_t start_of_day_ns, const SteppedInput* stepped) {
  if (stepped != nullptr && stepped->PlayingBack()) return TickEdgeNs(stepped->StartCount());
  return start_of_day_ns;
}

}  // namespace

RealTimeClock::RealTimeClock(uint64_t start_ns, uint64_t start_of_day_ns, SteppedInput* stepped)
    : start_ns_(start_ns), clock_(AnchorNs(start_of_day_ns, stepped)), stepped_(stepped),
      first_tick_(clock_.TicksAt(0)) {
  if (stepped_ != nullptr) stepped_->Begin(static_cast<uint32_t>(first_tick_ % kTicksPerDay));
}

// The count is not wrapped at midnight, so TickCount can compare it and find its edge. In a
// stepped run now_ns plays no part.
uint64_t RealTimeClock::ProgramTicks(uint64_t now_ns) const {
  if (stepped_ == nullptr) return clock_.TicksAt(Elapsed(now_ns));
  return first_tick_ + stepped_->SkippedTicks() + stepped_->ElapsedTicks();
}

uint32_t RealTimeClock::TickCount(uint64_t now_ns) {
  read_since_idle_ = true;
  const uint64_t ticks = ProgramTicks(now_ns);
  // Repeated reads within a tick set no new edge; if several ticks passed between reads, only the
  // latest one's edge is kept.
  if (ticks != last_ticks_) {
    last_ticks_ = ticks;
    new_tick_edge_ns_ = start_ns_ + clock_.EdgeNs(ticks);
  }
  // A stepped run counts only its steps, as the simulated PC does.
  const uint64_t count = stepped_ != nullptr ? ticks - stepped_->SkippedTicks() : ticks;
  return static_cast<uint32_t>(count % kTicksPerDay);
}

// Hands out each edge once, then stays empty until TickCount meets another tick.
std::optional<uint64_t> RealTimeClock::TakeNewTickEdge() { return std::exchange(new_tick_edge_ns_, std::nullopt); }

TimeOfDay RealTimeClock::TimeOfDayAt(uint64_t now_ns) const {
  if (stepped_ != nullptr) {
    return TimeOfDayForTicks(static_cast<uint32_t>((first_tick_ + stepped_->ElapsedTicks()) % kTicksPerDay));
  }
  return TimeOfDayForTicks(clock_.CountAt(Elapsed(now_ns)));
}

// Needs a stepped run, since stepped_ is not tested here. The real clock's ticks since the start
// are what Take is given.
IdleStep RealTimeClock::TakeStep(uint64_t now_ns, int room_bytes, bool waits_for_keys) {
  return stepped_->Take(clock_.TicksAt(Elapsed(now_ns)) - first_tick_, room_bytes, {now_ns, waits_for_keys});
}

uint64_t RealTimeClock::NextTickEdgeNs(uint64_t now_ns) const {
  return start_ns_ + clock_.EdgeNs(clock_.TicksAt(Elapsed(now_ns)) + 1);
}

// Reading the flag also clears it: a program that called TickCount since the last idle sleeps
// until the next tick edge, any other for kKeysOnlySleepNs.
uint64_t RealTimeClock::IdleWakeNs(uint64_t now_ns) {
  const bool read = read_since_idle_;
  read_since_idle_ = false;
  return read ? NextTickEdgeNs(now_ns) : now_ns + kKeysOnlySleepNs;
}

bool RealTimeClock::BlinkOn(uint64_t now_ns) const { return Elapsed(now_ns) / kBlinkHalfPeriodNs % 2 == 0; }

// The added one makes the result later than now even exactly on a change: 2.5 half periods in, it
// gives the start plus 3.
uint64_t RealTimeClock::NextBlinkChangeNs(uint64_t now_ns) const {
  return start_ns_ + (Elapsed(now_ns) / kBlinkHalfPeriodNs + 1) * kBlinkHalfPeriodNs;
}
