// The seat a relay's welcome gives, read as a device reads it, and a raw
// client that plays the host, so that the relay tests do not spell out the
// protocol's words.
#pragma once

#include <string>

#include "online/protocol/net_messages.h"
#include "terminal/raw_websocket.h"

// The seat (1 to 4, 0 watching) of a welcome; -1 for another message.
inline int WelcomedSeat(const std::string& message) {
  RelayMessage parsed;
  std::string error;
  if (!ParseRelayMessage(message, parsed, error) || parsed.kind != RelayMessage::kWelcome) return -1;
  return parsed.seat;
}

// A client welcomed to seat 1 is the room's host: it names the room's
// settings (no file) at once, as the host's device does, so that the
// relay welcomes the others. True unless the sending failed.
inline bool NameSettingsIfHost(RawWebSocket& client) {
  for (const std::string& message : client.Messages()) {
    if (message.rfind("welcome ", 0) != 0) continue;
    if (WelcomedSeat(message) != 1) return true;
    return client.SendText("settings none");
  }
  return true;
}
