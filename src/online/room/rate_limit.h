// A connection's message allowance: a bucket of tokens refilled at a steady
// rate; a message with none left is dropped, and a sender that keeps on
// past its allowance by a whole flood's worth is to be cut off.
#pragma once

#include <cstdint>

class RateLimit {
 public:
  enum Verdict { kAccept, kDrop, kCutOff };

  RateLimit(uint32_t per_second, uint32_t burst, uint32_t flood, uint64_t now_ns);

  Verdict Take(uint64_t now_ns);

 private:
  // Tokens in millionths, so that slow refills add up exactly.
  int64_t tokens_micro_;
  uint64_t last_ns_;
  int64_t per_second_;
  int64_t burst_micro_;
  int64_t flood_micro_;
};
