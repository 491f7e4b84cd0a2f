// Attempts counted over a sliding minute, open connections counted until
// they close; an address with neither is forgotten.
#include "online/room/join_limiter.h"

namespace {
constexpr uint64_t kMinuteNs = 60ull * 1000000000ull;
}

void JoinLimiter::Joins::DropOlderThanAMinute(uint64_t now_ns) {
  while (!attempts_ns.empty() && attempts_ns.front() + kMinuteNs <= now_ns) attempts_ns.pop_front();
}

bool JoinLimiter::TryJoin(const std::string& address, uint64_t now_ns) {
  Joins& joins = joins_[address];
  joins.DropOlderThanAMinute(now_ns);
  if (static_cast<int>(joins.attempts_ns.size()) >= per_minute_ || joins.open >= at_once_) {
    if (joins.open == 0 && joins.attempts_ns.empty()) joins_.erase(address);
    return false;
  }
  joins.attempts_ns.push_back(now_ns);
  ++joins.open;
  return true;
}

void JoinLimiter::Left(const std::string& address) {
  const auto found = joins_.find(address);
  if (found == joins_.end()) return;
  if (found->second.open > 0) --found->second.open;
  // The attempts still count for their minute; the entry goes with them.
  if (found->second.open == 0 && found->second.attempts_ns.empty()) joins_.erase(found);
}

void JoinLimiter::Forget(uint64_t now_ns) {
  for (auto it = joins_.begin(); it != joins_.end();) {
    it->second.DropOlderThanAMinute(now_ns);
    if (it->second.open == 0 && it->second.attempts_ns.empty()) {
      it = joins_.erase(it);
    } else {
      ++it;
    }
  }
}

bool MinuteWindow::Allowed(uint64_t now_ns) {
  while (!events_ns_.empty() && events_ns_.front() + kMinuteNs <= now_ns) events_ns_.pop_front();
  return static_cast<int>(events_ns_.size()) < per_minute_;
}

void MinuteWindow::Count(uint64_t now_ns) {
  // No more than the limit is kept: a flood past it costs no memory.
  if (Allowed(now_ns)) events_ns_.push_back(now_ns);
}
