// The time of the desktop machines: the steady clock and the local time of
// day.
#pragma once

#include "pc/clock/bios_clock.h"
#include "pc/realtime/realtime_parts.h"

class SystemTime : public TimeSource {
 public:
  uint64_t NowNs() override { return SteadyNs(); }
  uint64_t TimeOfDayNs() override { return LocalTimeOfDayNs(); }
};
