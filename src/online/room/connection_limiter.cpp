// Counts of open connections, in all and by address, and each address's
// bucket of new connections refilled by the time gone by.
#include "online/room/connection_limiter.h"

#include <algorithm>

namespace {
// Keeps one entry for each address, with its open count and a bucket in millionths of a
// connection, beside a total over every address. Opening refills the bucket, then takes one token
// and a place in both counts; closing gives back the places but not the token.
constexpr int64_t kMicro = 1000000;
}

void ConnectionLimiter::Refill(Address& address, uint64_t now_ns) const {
  const int64_t full = int64_t{limits_.burst} * kMicro;
  if (now_ns > address.last_ns) {
    const uint64_t elapsed_ns = std::min<uint64_t>(now_ns - address.last_ns, 1000ull * 1000000000ull);
    // Nanoseconds times the rate over 1000 gives millionths: half a second at 8 a second adds
    // 4000000, four connections. The cap on elapsed time bounds the product.
    address.tokens_micro =
        std::min(full, address.tokens_micro + static_cast<int64_t>(elapsed_ns) * limits_.per_second / 1000);
  }
  address.last_ns = now_ns;
}

ConnectionLimiter::Verdict ConnectionLimiter::TryOpen(const std::string& address, uint64_t now_ns) {
  // Tested before the map is touched, so a full relay adds no entry for a new address.
  if (open_ >= limits_.total) return kFull;
  const auto [found, fresh] = addresses_.try_emplace(address);
  Address& entry = found->second;
  if (fresh) {
    entry.tokens_micro = int64_t{limits_.burst} * kMicro;
    entry.last_ns = now_ns;
  }
  Refill(entry, now_ns);
  if (entry.open >= limits_.per_address) return kTooManyAtOnce;
  if (entry.tokens_micro < kMicro) return kTooFast;
  entry.tokens_micro -= kMicro;
  ++entry.open;
  ++open_;
  return kOpen;
}

void ConnectionLimiter::Closed(const std::string& address) {
  const auto found = addresses_.find(address);
  // An unknown address or one with nothing open changes neither count, so the total stays the sum
  // of the entries.
  if (found == addresses_.end() || found->second.open == 0) return;
  --found->second.open;
  --open_;
}

void ConnectionLimiter::Forget(uint64_t now_ns) {
  const int64_t full = int64_t{limits_.burst} * kMicro;
  for (auto it = addresses_.begin(); it != addresses_.end();) {
    Refill(it->second, now_ns);
    // A full bucket with nothing open equals a fresh entry, so erasing it loses no limit.
    if (it->second.open == 0 && it->second.tokens_micro >= full) {
      it = addresses_.erase(it);
    } else {
      ++it;
    }
  }
}

const char* RefusalText(ConnectionLimiter::Verdict verdict) {
  switch (verdict) {
    case ConnectionLimiter::kOpen: return "admitted";
    case ConnectionLimiter::kFull: return "the relay has its most connections";
    case ConnectionLimiter::kTooManyAtOnce: return "too many connections from one address";
    case ConnectionLimiter::kTooFast: return "new connections from one address too fast";
  }
  return "";
}
