// Tick arithmetic in whole PIT counts, split into seconds and the rest so
// that nothing overflows however long the program runs.
#include "pc/clock/bios_clock.h"

#include <ctime>

#include <chrono>

#include "pc/machine.h"

namespace {

// Whole PIT counts in ns nanoseconds (rounded down).
uint64_t PitCountsIn(uint64_t ns) {
  return ns / kNsPerSecond * kPitHz + ns % kNsPerSecond * kPitHz / kNsPerSecond;
}

// The first nanosecond at or after which `counts` PIT counts have passed.
uint64_t NsForPitCounts(uint64_t counts) {
  const uint64_t whole_seconds = counts / kPitHz;
  const uint64_t rest = counts % kPitHz;
  return whole_seconds * kNsPerSecond + (rest * kNsPerSecond + kPitHz - 1) / kPitHz;
}

}  // namespace

BiosClock::BiosClock(uint64_t start_of_day_ns) : start_of_day_ns_(start_of_day_ns) {}

uint64_t BiosClock::TicksAt(uint64_t elapsed_ns) const {
  return PitCountsIn(start_of_day_ns_ + elapsed_ns) / kPitCountsPerTick;
}

uint32_t BiosClock::CountAt(uint64_t elapsed_ns) const {
  return static_cast<uint32_t>(TicksAt(elapsed_ns) % kTicksPerDay);
}

uint64_t BiosClock::EdgeNs(uint64_t ticks) const {
  const uint64_t day_ns = NsForPitCounts(ticks * kPitCountsPerTick);
  return day_ns > start_of_day_ns_ ? day_ns - start_of_day_ns_ : 0;
}

uint64_t TickEdgeNs(uint64_t ticks) { return NsForPitCounts(ticks * kPitCountsPerTick); }

uint64_t LocalTimeOfDayNs() {
  const auto now = std::chrono::system_clock::now();
  const auto since_epoch_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  const time_t seconds = static_cast<time_t>(since_epoch_ns / kNsPerSecond);
  tm local{};
  localtime_r(&seconds, &local);
  const uint64_t second_of_day = uint64_t(local.tm_hour) * 3600 +
                                 uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec % 60);
  return second_of_day * kNsPerSecond + uint64_t(since_epoch_ns % kNsPerSecond);
}

uint64_t SteadyNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}
