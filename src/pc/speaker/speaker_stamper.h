// The time stamp of each speaker call on the steady clock, so that the
// renderer plays every note for exactly its ticks.
#pragma once

#include <cstdint>

// Decides the time stamp of each speaker call: a call right after the
// program saw a new tick reading belongs to that tick's edge, so notes last
// whole ticks; a call after a key belongs to the present moment.
class SpeakerStamper {
 public:
  void NoteNewTick(uint64_t edge_ns);
  void NoteKey();
  uint64_t Stamp(uint64_t now_ns);

 private:
  bool at_tick_edge_ = false;
  uint64_t edge_ns_ = 0;
  uint64_t last_stamp_ns_ = 0;  // stamps never go back
};
