// The seat a relay's welcome gives, read as a device reads it, so that the
// relay tests do not spell out the protocol's words.
#pragma once

#include <string>

#include "online/protocol/net_messages.h"

// The seat (1 to 4, 0 watching) of a welcome; -1 for another message.
inline int WelcomedSeat(const std::string& message) {
  RelayMessage parsed;
  std::string error;
  if (!ParseRelayMessage(message, parsed, error) || parsed.kind != RelayMessage::kWelcome) return -1;
  return parsed.seat;
}
