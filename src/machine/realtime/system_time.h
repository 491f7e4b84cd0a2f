// The time of the desktop machines: the steady clock and the local time of
// day.
#pragma once

#include "machine/clock/bios_clock.h"
#include "machine/realtime/realtime_parts.h"

class SystemTime : public TimeSource {
 public:
  uint64_t NowNs() override { return SteadyNs(); }
  uint64_t TimeOfDayNs() override { return LocalTimeOfDayNs(); }
};
