// One change of a stepped run's clock or keyboard at an idle point of the
// program.
#pragma once

#include <cstdint>
#include <string>

// One change at an idle point of the program.
struct IdleStep {
  enum Kind {
    kNextTick,  // the clock moves on one tick
    kKeys,      // key bytes go into the keyboard buffer
    kNothing,   // nothing changes; the program goes on at once
    kSleep,     // nothing is due yet: sleep until the next tick edge or key
    kEnd,       // the played recording is over and a key was pressed
  };
  Kind kind = kSleep;
  uint64_t ticks = 1;  // kNextTick in a played recording or a live run: how many in a row
  std::string keys;    // kKeys
  // kSleep from a live source: when it is to be asked again, if nothing
  // comes before; 0 at the next tick edge.
  uint64_t wake_ns = 0;
};
