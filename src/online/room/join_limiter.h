// The joins a relay takes from one address: at most so many at once, and
// so many attempts a minute (a wrong room code counts too).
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
