// The speaker call's line of text.
#include "pc/speaker/speaker_event.h"

// Formats one speaker call as text without a line end: a tone of divisor 1193 at tick 18 gives "18
// tone 1193".
std::string SpeakerEventLine(uint64_t tick, const SpeakerEvent& event) {
  std::string line = std::to_string(tick);
  switch (event.kind) {
    case SpeakerEvent::kTone: return line + " tone " + std::to_string(event.divisor);
    case SpeakerEvent::kOn: return line + " on";
    case SpeakerEvent::kOff: return line + " off";
  }
  return line;
}
