// Any line read as a device's message and as the relay's: a line that
// parses formats to a line that parses to the same message and formats to
// itself (a line may spell a number with leading zeros, or a time of day
// within a tick, that the formatted one spells its own way); a refused
// line gives its reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/protocol/net_messages.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool Same(const DeviceMessage& a, const DeviceMessage& b) {
  if (a.kind != b.kind || a.key != b.key || a.tick != b.tick || a.hash != b.hash || a.taken_keys != b.taken_keys ||
      a.seats.size() != b.seats.size()) {
    return false;
  }
  for (size_t i = 0; i < a.seats.size(); ++i) {
    if (a.seats[i].aim != b.seats[i].aim || a.seats[i].fire != b.seats[i].fire) return false;
  }
  return true;
}

bool Same(const RelayMessage& a, const RelayMessage& b) {
  return a.kind == b.kind && a.seat == b.seat && a.start_count == b.start_count && a.tick == b.tick &&
         a.keys == b.keys && a.holders == b.holders && a.reason == b.reason;
}

// The message formatted, parsed again: the same message, and the same line.
template <typename Message, typename Parse, typename Format>
void RoundTrip(const Message& message, Parse parse, Format format) {
  const std::string line = format(message);
  Message again;
  std::string error;
  Require(parse(line, again, error));
  Require(Same(message, again));
  Require(format(again) == line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  DeviceMessage device;
  std::string error;
  if (ParseDeviceMessage(text, device, error)) {
    RoundTrip(device, ParseDeviceMessage, FormatDeviceMessage);
  } else {
    Require(!error.empty());
  }
  RelayMessage relay;
  if (ParseRelayMessage(text, relay, error)) {
    RoundTrip(relay, ParseRelayMessage, FormatRelayMessage);
  } else {
    Require(!error.empty());
  }
  return 0;
}
