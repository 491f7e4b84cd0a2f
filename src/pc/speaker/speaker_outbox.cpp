// Keeping speaker events aside while the ring is full: only the latest of
// each kind matters, as a later divisor or gate replaces an earlier one.
#include "pc/speaker/speaker_outbox.h"

void SpeakerOutbox::Post(const TimedSpeakerEvent& event) {
  DeliverWaiting();
  if (Waiting() || !ring_.Push(event)) KeepAside(event);
}

void SpeakerOutbox::KeepAside(const TimedSpeakerEvent& event) {
  const bool gate = event.kind != SpeakerEvent::kTone;
  (gate ? gate_ : divisor_) = event;
  // The event kept last is the latest, so the other one, if any, goes first.
  gate_kept_first_ = !gate;
}

void SpeakerOutbox::DeliverWaiting() {
  while (Waiting()) {
    const bool gate_next = gate_.has_value() && (!divisor_.has_value() || gate_kept_first_);
    std::optional<TimedSpeakerEvent>& next = gate_next ? gate_ : divisor_;
    if (!ring_.Push(*next)) return;
    next.reset();
  }
}
