// The bounds of a relay's bundles: keys a tick, keys in all, and a clock
// no further on than the room's can be.
#include "online/device/relay_bounds.h"

std::string RelayBounds::Check(uint64_t tick, size_t keys, uint64_t real_ticks) {
  if (keys > kBundleKeys) {
    return "a tick of " + std::to_string(keys) + " keys (a room's have " + std::to_string(kBundleKeys) + " at most)";
  }
  keys_ += keys;
  if (keys_ > kRoomKeysSent) return "more keys than a room's game has (" + std::to_string(kRoomKeysSent) + ")";
  // A late joiner's history comes at once; after it the room's clock goes
  // on as the device's does.
  const uint64_t most = kBehindTicks + kAheadTicks + real_ticks;
  if (tick > most) {
    return "tick " + std::to_string(tick) + " when the room's clock is at tick " + std::to_string(most) + " at most";
  }
  return {};
}
