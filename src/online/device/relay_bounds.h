// What a device takes from its relay: no more than a game of the room can
// make. Past that the relay misbehaves, and the device leaves the room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "online/protocol/net_messages.h"
#include "pc/machine.h"

class RelayBounds {
 public:
  // The most keys a bundle holds, and a room's game sends in all: the
  // room stops with the bundle that takes it past kRoomKeys.
  static constexpr size_t kBundleKeys = static_cast<size_t>(kRoomSeats) * kSeatKeysPerTick;
  static constexpr uint64_t kRoomKeysSent = kRoomKeys + kBundleKeys;
  // The oldest room a late joiner catches up with: a day of its clock.
  static constexpr uint64_t kBehindTicks = kTicksPerDay;
  // How far the relay's clock may run ahead of the device's besides: five
  // seconds of the clocks' drift and the network's delays.
  static constexpr uint64_t kAheadTicks = 91;

  // Why tick `tick`, with `keys` keys, is more than the room can have made
  // by the device's real tick `real_ticks` (since its run started); empty
  // when it is not. The keys are counted.
  std::string Check(uint64_t tick, size_t keys, uint64_t real_ticks);

 private:
  uint64_t keys_ = 0;  // in every bundle so far
};
