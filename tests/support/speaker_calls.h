// The speaker calls a simulated machine recorded, as one line of text:
// "T tone D; T on; T off; ".
#pragma once

#include <string>

#include "machine/sim/sim_machine.h"

inline std::string SpeakerCallsText(const SimMachine& machine) {
  std::string text;
  for (const SpeakerCall& call : machine.SpeakerCalls()) {
    text += std::to_string(call.tick);
    switch (call.kind) {
      case SpeakerCall::kTone: text += " tone " + std::to_string(call.divisor); break;
      case SpeakerCall::kOn: text += " on"; break;
      case SpeakerCall::kOff: text += " off"; break;
    }
    text += "; ";
  }
  return text;
}
