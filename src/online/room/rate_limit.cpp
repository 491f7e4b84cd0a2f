// The token bucket: refilled by elapsed time, capped at the burst; below
// zero only by dropped messages, down to the flood's depth.
#include "online/room/rate_limit.h"

#include <algorithm>

namespace {
constexpr int64_t kMicro = 1000000;
}

RateLimit::RateLimit(uint32_t per_second, uint32_t burst, uint32_t flood, uint64_t now_ns)
    : tokens_micro_(int64_t{burst} * kMicro), last_ns_(now_ns), per_second_(per_second),
      burst_micro_(int64_t{burst} * kMicro), flood_micro_(int64_t{flood} * kMicro) {}

RateLimit::Verdict RateLimit::Take(uint64_t now_ns) {
  if (now_ns > last_ns_) {
    const uint64_t elapsed_ns = std::min<uint64_t>(now_ns - last_ns_, 1000ull * 1000000000ull);
    tokens_micro_ = std::min(burst_micro_, tokens_micro_ + static_cast<int64_t>(elapsed_ns) * per_second_ / 1000);
    last_ns_ = now_ns;
  }
  tokens_micro_ -= kMicro;
  if (tokens_micro_ >= 0) return kAccept;
  return tokens_micro_ <= -flood_micro_ ? kCutOff : kDrop;
}
