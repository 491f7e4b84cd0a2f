// The door's limits of every address and of the whole relay, each call
// under the lock.
#include "online/room/door_limits.h"

DoorLimits::DoorLimits(const DoorLimitOptions& options)
    : options_(options),
      connections_(options.connections),
      joins_(options.joins_at_once_per_address, options.joins_per_minute_per_address),
      new_rooms_(options.new_rooms_per_minute),
      failed_joins_(options.failed_joins_per_minute) {}

ConnectionLimiter::Verdict DoorLimits::TryOpen(const std::string& address, uint64_t now_ns) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return connections_.TryOpen(address, now_ns);
}

void DoorLimits::Closed(const std::string& address) {
  const std::lock_guard<std::mutex> lock(mutex_);
  connections_.Closed(address);
}

// /new from this address now: within what one address may host and what
// the relay makes a minute.
bool DoorLimits::MayMakeRoom(const std::string& address, uint64_t now_ns, std::string& why) {
  const auto hosted = hosted_.find(address);
  if (hosted != hosted_.end() && hosted->second >= options_.new_rooms_per_address) {
    why = "hosts its most rooms";
    return false;
  }
  if (rooms_ >= options_.max_rooms) {
    why = "the relay has its most rooms";
    return false;
  }
  if (!new_rooms_.Allowed(now_ns)) {
    why = "too many new rooms this minute";
    return false;
  }
  return true;
}

std::string DoorLimits::TryJoin(const std::string& address, JoinKind kind, bool room_known, uint64_t now_ns) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::string why;
  if (kind == kNewRoom && !MayMakeRoom(address, now_ns, why)) return why;
  // Past the failed joins of a minute no code is tried, the right one
  // neither: guessing gets no answer.
  if (kind == kCode && !failed_joins_.Allowed(now_ns)) return "too many failed joins this minute";
  // Every attempt counts against its address, a wrong code too.
  if (!joins_.TryJoin(address, now_ns)) return "too many joins from one address";
  if (kind == kCode && !room_known) {
    joins_.Left(address);
    failed_joins_.Count(now_ns);
    return "no room of that code";
  }
  return "";
}

void DoorLimits::Left(const std::string& address) {
  const std::lock_guard<std::mutex> lock(mutex_);
  joins_.Left(address);
}

bool DoorLimits::TakeNewRoom(const std::string& address, uint64_t now_ns) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::string why;
  if (!MayMakeRoom(address, now_ns, why)) return false;
  new_rooms_.Count(now_ns);
  ++rooms_;
  ++hosted_[address];
  return true;
}

bool DoorLimits::TakeNamedRoom() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (rooms_ >= options_.max_rooms) return false;
  ++rooms_;
  return true;
}

void DoorLimits::RoomGone(const std::string& host_address) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (rooms_ > 0) --rooms_;
  if (host_address.empty()) return;
  const auto hosted = hosted_.find(host_address);
  if (hosted != hosted_.end() && --hosted->second <= 0) hosted_.erase(hosted);
}

void DoorLimits::Forget(uint64_t now_ns) {
  const std::lock_guard<std::mutex> lock(mutex_);
  joins_.Forget(now_ns);
  connections_.Forget(now_ns);
}

int DoorLimits::Rooms() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return rooms_;
}
