// The program's side of the speaker's event ring. An event the full ring
// cannot take is not lost: the latest gate and the latest divisor wait
// aside and are handed over, in the order of their time stamps, as soon as
// there is room, so that a gate closed while the ring was full still closes.
#pragma once

#include <optional>

#include "pc/speaker/speaker_renderer.h"

class SpeakerOutbox {
 public:
  explicit SpeakerOutbox(SpeakerEventRing& ring) : ring_(ring) {}

  // Hands the event to the ring, or keeps it aside; events kept aside go
  // first, so the ring always receives them in order.
  void Post(const TimedSpeakerEvent& event);

  // Hands over what waits aside, as far as there is room now.
  void DeliverWaiting();

  bool Waiting() const { return divisor_.has_value() || gate_.has_value(); }

 private:
  void KeepAside(const TimedSpeakerEvent& event);

  SpeakerEventRing& ring_;
  std::optional<TimedSpeakerEvent> divisor_;
  std::optional<TimedSpeakerEvent> gate_;
  bool gate_kept_first_ = false;  // with both waiting, the gate is the earlier
};
