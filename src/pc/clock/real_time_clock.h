// The clock of a real-time machine: the BIOS tick count on the steady clock,
// anchored to the local time of day at start-up, and the moments a machine
// sleeps until (the next tick edge, the next change of the blink phase). In
// a recorded or played run the count moves only by the run's steps.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/clock/bios_clock.h"
#include "pc/input/stepped_input.h"
#include "pc/machine.h"

class RealTimeClock {
 public:
  static constexpr uint64_t kBlinkHalfPeriodNs = 267000000;  // about 1.9 Hz

  // start_ns: the steady clock at start-up; start_of_day_ns: the local time
  // of day then. With `stepped` the run is recorded or played back: it is
  // told the count it starts at, and a played recording starts at the very
  // start of its own first tick instead of at start_of_day_ns.
  RealTimeClock(uint64_t start_ns, uint64_t start_of_day_ns, SteppedInput* stepped = nullptr);

  // The BIOS count at now_ns (in a stepped run: the count stepped to).
  uint32_t TickCount(uint64_t now_ns);
  // The edge of the tick a reading found first, once, until a reading finds
  // the next; for the speaker's stamps, so that notes begin on tick edges.
  std::optional<uint64_t> TakeNewTickEdge();
  TimeOfDay TimeOfDayAt(uint64_t now_ns) const;

  // A stepped run's step at an idle point at now_ns; room_bytes: free space
  // in the machine's keyboard buffer; waits_for_keys: the program has only
  // looked for keys, in vain, since the idle point before.
  IdleStep TakeStep(uint64_t now_ns, int room_bytes, bool waits_for_keys = false);

  // The steady time at which the next tick after now_ns begins.
  uint64_t NextTickEdgeNs(uint64_t now_ns) const;

  // Until when an idle machine sleeps, if no key or window event comes
  // first: the next tick edge; but a program that has not read the tick
  // count since the last idle point waits on the keyboard alone (the menu,
  // the calculator, a Y/N prompt), and the next tick changes nothing for
  // it: then a second from now. Each call starts a new idle period.
  uint64_t IdleWakeNs(uint64_t now_ns);
  static constexpr uint64_t kKeysOnlySleepNs = 1000000000;  // 1 s

  // The blink phase at now_ns (on for the first half period from start-up),
  // and the steady time of its next change.
  bool BlinkOn(uint64_t now_ns) const;
  uint64_t NextBlinkChangeNs(uint64_t now_ns) const;

 private:
  uint64_t Elapsed(uint64_t now_ns) const { return now_ns - start_ns_; }
  // The tick the program is at, on the steady clock's time line: in a
  // stepped run the one it has stepped to, stalls left out.
  uint64_t ProgramTicks(uint64_t now_ns) const;

  uint64_t start_ns_;
  BiosClock clock_;
  SteppedInput* stepped_;
  uint64_t first_tick_;  // the tick running at start-up
  uint64_t last_ticks_ = ~uint64_t{0};
  std::optional<uint64_t> new_tick_edge_ns_;
  bool read_since_idle_ = false;  // the tick count, since the last idle point
};
