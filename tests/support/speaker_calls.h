// The speaker calls a simulated machine recorded, each call's line joined
// into one text: "T tone D; T on; T off; ".
#pragma once

#include <string>

#include "pc/sim/sim_machine.h"

inline std::string SpeakerCallsText(const SimMachine& machine) {
  std::string text;
  for (const TickedSpeakerEvent& call : machine.SpeakerCalls()) text += SpeakerEventLine(call.tick, call) + "; ";
  return text;
}
