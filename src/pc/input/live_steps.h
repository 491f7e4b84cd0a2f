// The steps of a run that arrive from elsewhere while it goes: the keys
// typed here are sent away, and the clock and the keys that reach the
// keyboard buffer are the ones that come back.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/input/stepped_input_step.h"

class LiveSteps {
 public:
  virtual ~LiveSteps() = default;
  // The BIOS count the run starts at, known before the run begins.
  virtual uint32_t StartCount() const = 0;
  // A key (one or two bytes) typed on this device.
  virtual void KeyTyped(std::string_view bytes) = 0;
  // The step due at real_ticks (ticks of real time since the start): one
  // tick (kNextTick), the keys of one key (kKeys), kSleep while none is due,
  // or kEnd when the run is over.
  virtual IdleStep Take(uint64_t real_ticks) = 0;
  // The run's end: the exit code to end with instead of exit_code.
  virtual int End(int exit_code) { return exit_code; }
};
