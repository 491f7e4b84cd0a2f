// The steps of a run that arrive from elsewhere while it goes: the keys
// typed here are sent away, and the clock and the keys that reach the
// keyboard buffer are the ones that come back.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/input/stepped_input_step.h"

// An idle point as a live source sees it.
struct LiveMoment {
  uint64_t now_ns = 0;  // the steady clock
  // Since the idle point before, the program neither read the clock nor
  // took a key: it waits on the keyboard alone, and ticks without keys
  // change nothing for it (they may be played several in one step).
  bool waits_for_keys = false;
  uint64_t real_ticks = 0;  // ticks of real time since the run's start
};

class LiveSteps {
 public:
  virtual ~LiveSteps() = default;
  // The BIOS count the run starts at, known before the run begins.
  virtual uint32_t StartCount() const = 0;
  // A key (one or two bytes) typed on this device.
  virtual void KeyTyped(std::string_view bytes) = 0;
  // The step due at this idle point: ticks (kNextTick, one, or several for
  // a program that waits for keys), the keys of one key (kKeys), kSleep
  // while none is due (until wake_ns if it says), or kEnd when the run is
  // over.
  virtual IdleStep Take(const LiveMoment& moment) = 0;
  // The run's end: the exit code to end with instead of exit_code.
  virtual int End(int exit_code) { return exit_code; }
};
