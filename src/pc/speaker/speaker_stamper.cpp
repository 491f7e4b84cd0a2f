// Speaker time stamps: at the edge of a tick the program has just seen, or
// the present moment after a key.
#include "pc/speaker/speaker_stamper.h"

void SpeakerStamper::NoteNewTick(uint64_t edge_ns) {
  at_tick_edge_ = true;
  edge_ns_ = edge_ns;
}

void SpeakerStamper::NoteKey() { at_tick_edge_ = false; }

uint64_t SpeakerStamper::Stamp(uint64_t now_ns) {
  uint64_t stamp = at_tick_edge_ ? edge_ns_ : now_ns;
  if (stamp < last_stamp_ns_) stamp = last_stamp_ns_;
  last_stamp_ns_ = stamp;
  return stamp;
}
