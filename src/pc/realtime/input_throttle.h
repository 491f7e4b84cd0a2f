// How often a busy real-time machine looks for input: its idle sleeps watch
// for it anyway, so between them one look a millisecond is enough.
#pragma once

#include <cstdint>

class InputThrottle {
 public:
  static constexpr uint64_t kCheckNs = 1000000;  // 1 ms

  // True, and the look noted, when a look is due at now_ns.
  bool Due(uint64_t now_ns) {
    if (now_ns - checked_ns_ < kCheckNs) return false;
    checked_ns_ = now_ns;
    return true;
  }
  // A sleep that watched the input has just ended.
  void Looked(uint64_t now_ns) { checked_ns_ = now_ns; }
  // The next look is due whenever the last one was.
  void Reset() { checked_ns_ = 0; }

 private:
  uint64_t checked_ns_ = 0;
};
