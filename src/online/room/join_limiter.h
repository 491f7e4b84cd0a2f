// The joins a relay takes from one address: at most so many at once, and
// so many attempts a minute (a wrong room code counts too); and events of
// every address counted over a sliding minute (failed joins, new rooms).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

class JoinLimiter {
 public:
  JoinLimiter(int at_once, int per_minute) : at_once_(at_once), per_minute_(per_minute) {}

  // An attempt to join from `address`: true when it may go on; it then
  // holds a place until Left.
  bool TryJoin(const std::string& address, uint64_t now_ns);
  void Left(const std::string& address);
  // Lets go of the addresses with no connection open and no attempt in the
  // last minute, so that those never seen again take no memory.
  void Forget(uint64_t now_ns);
  // The addresses it keeps count of.
  size_t Addresses() const { return joins_.size(); }

 private:
  struct Joins {
    int open = 0;
    std::deque<uint64_t> attempts_ns;  // within the last minute
    void DropOlderThanAMinute(uint64_t now_ns);
  };
  int at_once_;
  int per_minute_;
  std::map<std::string, Joins> joins_;
};

// Events of the last minute, of every address: Allowed while fewer than
// the limit, Count to add one.
class MinuteWindow {
 public:
  explicit MinuteWindow(int per_minute) : per_minute_(per_minute) {}
  bool Allowed(uint64_t now_ns);
  void Count(uint64_t now_ns);

 private:
  int per_minute_;
  std::deque<uint64_t> events_ns_;
};
