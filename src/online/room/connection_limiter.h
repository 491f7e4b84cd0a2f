// The connections a relay takes: so many at once in all, so many at once
// from one address, and new ones from one address at a steady rate with a
// burst (a bucket of tokens); each refused with the limit it met.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct ConnectionLimits {
  int total = 4500;            // connections open at once, of every address
  int per_address = 16;        // open at once from one address
  int per_second = 8;          // new connections a second from one address
  int burst = 32;              // and so many at once before that rate applies
};

class ConnectionLimiter {
 public:
  enum Verdict { kOpen, kFull, kTooManyAtOnce, kTooFast };

  explicit ConnectionLimiter(ConnectionLimits limits = {}) : limits_(limits) {}

  // A new connection from `address`: kOpen when it may stay; it then holds
  // a place until Closed.
  Verdict TryOpen(const std::string& address, uint64_t now_ns);
  void Closed(const std::string& address);
  // Lets go of the addresses with nothing open and a full bucket.
  void Forget(uint64_t now_ns);
  int Open() const { return open_; }
  size_t Addresses() const { return addresses_.size(); }

 private:
  struct Address {
    int open = 0;
    int64_t tokens_micro = 0;  // millionths of a connection
    uint64_t last_ns = 0;
  };
  void Refill(Address& address, uint64_t now_ns) const;

  ConnectionLimits limits_;
  int open_ = 0;
  std::map<std::string, Address> addresses_;
};

// Why a connection was refused, in the relay's log.
const char* RefusalText(ConnectionLimiter::Verdict verdict);
