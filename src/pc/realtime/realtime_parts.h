// The narrow parts a real-time machine hands its core: where the time comes
// from, a view brought up to date, a waiter that sleeps and looks for keys,
// a speaker output and the last steps of the end.
#pragma once

#include <cstdint>

#include "pc/speaker/speaker_event.h"

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // A monotonic clock, in nanoseconds.
  virtual uint64_t NowNs() = 0;
  // The local time of day, in nanoseconds since midnight.
  virtual uint64_t TimeOfDayNs() = 0;
};

class CoreView {
 public:
  virtual ~CoreView() = default;
  // The picture brought up to date with the screen memory, blinking cells
  // shown in the phase given.
  virtual void Update(bool blink_on) = 0;
  virtual bool ShowsBlinkingCells() const = 0;
  // Mode 7 shows the program's screen; another mode hides it.
  virtual void Show() {}
  virtual void Hide() {}
};

class CoreWaiter {
 public:
  virtual ~CoreWaiter() = default;
  // Sleeps until wake_ns, or less when a key or whatever else the machine
  // watches comes first.
  virtual void SleepUntil(uint64_t wake_ns) = 0;
  // Takes in keys typed meanwhile: at once with `now`, otherwise only if it
  // is time to look again.
  virtual void LookForKeys(bool now) = 0;
  // Whether the sleep also ends when a live run's steps come in (the room's
  // connection is watched in it): then a live run sleeps until its source
  // asks, not to every tick edge.
  virtual bool WokenByArrivals() const { return false; }
};

class SpeakerOutput {
 public:
  virtual ~SpeakerOutput() = default;
  // A speaker call, time-stamped on the time source's clock.
  virtual void Post(const TimedSpeakerEvent& event) = 0;
  // Hands over events that could not be taken at once, if any wait.
  virtual void DeliverWaiting() {}
  virtual bool EventsWaiting() const { return false; }
};

class CoreEnding {
 public:
  virtual ~CoreEnding() = default;
  // What the machine gives back before it exits (its screen, its audio), in
  // its own order.
  virtual void Close() = 0;
  [[noreturn]] virtual void Exit(int code) = 0;
};

struct RealTimeParts {
  TimeSource& time;
  CoreView& view;
  CoreWaiter& waiter;
  SpeakerOutput& speaker;
  CoreEnding& ending;
};
