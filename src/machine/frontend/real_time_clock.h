// The clock of a real-time machine: the BIOS tick count on the steady clock,
// anchored to the local time of day at start-up, and the moments a machine
// sleeps until (the next tick edge, the next change of the blink phase).
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "machine/frontend/bios_clock.h"
#include "machine/frontend/speaker_stamper.h"

class RealTimeClock {
 public:
  // start_ns: the steady clock at start-up; start_of_day_ns: the local time
  // of day then.
  RealTimeClock(uint64_t start_ns, uint64_t start_of_day_ns)
      : start_ns_(start_ns), clock_(start_of_day_ns) {}

  // The BIOS count at now_ns. The first reading of each tick gives that
  // tick's edge to the stamper, so notes begin on tick edges.
  uint32_t TickCount(uint64_t now_ns, SpeakerStamper& stamper);
  TimeOfDay TimeOfDayAt(uint64_t now_ns) const;

  // The steady time at which the next tick after now_ns begins.
  uint64_t NextTickEdgeNs(uint64_t now_ns) const;

  // The blink phase at now_ns (on for the first half period from start-up),
  // and the steady time of its next change.
  bool BlinkOn(uint64_t now_ns, uint64_t half_period_ns) const;
  uint64_t NextBlinkChangeNs(uint64_t now_ns, uint64_t half_period_ns) const;

 private:
  uint64_t Elapsed(uint64_t now_ns) const { return now_ns - start_ns_; }

  uint64_t start_ns_;
  BiosClock clock_;
  uint64_t last_ticks_ = ~uint64_t{0};
};
