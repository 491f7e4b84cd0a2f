// One speaker call of the program, in the one vocabulary every machine
// speaks (a tone's divisor, the gate on, the gate off), with its stamps and
// the one line of text it is written as.
#pragma once

#include <cstdint>
#include <string>

// What the program asked of the speaker.
struct SpeakerEvent {
  enum Kind : uint8_t { kTone, kOn, kOff };
  Kind kind;
  uint16_t divisor;  // kTone: the channel-2 count, 0 meaning 65,536
};

// The call at the tick of the run it came in: the simulated PC's record.
struct TickedSpeakerEvent : SpeakerEvent {
  uint64_t tick;  // ticks since the run began
};

// The call at its moment on the steady clock of the program's logical time:
// what the renderer and the page play.
struct TimedSpeakerEvent : SpeakerEvent {
  uint64_t time_ns;
};

// The call for the gate opened or closed.
inline SpeakerEvent SpeakerGateEvent(bool open) {
  return {open ? SpeakerEvent::kOn : SpeakerEvent::kOff, 0};
}

// "T tone D", "T on" or "T off", T the run's tick: the line gurdo-sim's
// `sound` and the tests' speaker call log write.
std::string SpeakerEventLine(uint64_t tick, const SpeakerEvent& event);
