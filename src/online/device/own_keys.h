// The keys this device sent to the relay while it runs ahead, each with the
// tick it was typed in and, once the relay has answered (`placed`), the tick
// whose bundle it went into; and the round trip to the relay, from pings.
// From them the device guesses its own keys in the ticks the relay has not
// sent yet.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class OwnKeys {
 public:
  // A relay that never answers keeps no more than this many.
  static constexpr size_t kMostKept = 64;
  // The relay answers a key at once: one not answered when the bundles are
  // in this many ticks past the one it was sent for was never taken (a
  // message over the relay's rate is dropped unanswered).
  static constexpr uint64_t kAnswerGivenUpTicks = 36;

  // A key sent, typed in tick `stamp` (0: for the earliest bundle).
  void Sent(const std::string& key, uint64_t stamp);
  // The relay's answer to the oldest key not answered: its tick, 0 for a
  // key dropped. False when no key waits for an answer.
  bool Placed(uint64_t tick);
  // The bundles up to `tick` are in: the keys in them are known from them.
  void ConfirmedUpTo(uint64_t tick);
  // A new connection answers only the keys sent on it.
  void ForgetUnanswered();
  // The keys expected in the bundle of `tick`, after the confirmed ones, in
  // the order sent: those placed there, and those not answered yet whose
  // tick it is (or, stamped for a tick already sent, the earliest not sent).
  std::vector<std::string> For(uint64_t tick) const;

 private:
  struct Key {
    std::string bytes;
    uint64_t stamp;
    uint64_t sent_for;  // the tick it was sent for, or the earliest not in then
    bool answered;
    uint64_t placed;
  };
  uint64_t TickOf(const Key& key) const;

  std::deque<Key> keys_;
  uint64_t confirmed_ = 0;
};

// The round trip to the relay: a ping a second in a game, one in five
// seconds outside (a room's idle devices cost the relay little), the
// smallest of the last answers kept.
class RoundTrip {
 public:
  static constexpr int64_t kPingEveryNs = 1000000000;
  static constexpr int64_t kIdlePingEveryNs = 5 * kPingEveryNs;
  static constexpr size_t kKeptAnswers = 8;

  // The number of a ping to send now, or 0 while the last was sent less
  // than `every_ns` ago.
  uint64_t PingDue(int64_t now_ns, int64_t every_ns = kPingEveryNs);
  void Pong(uint64_t number, int64_t now_ns);
  // The smallest round trip of the last answers; 0 before any.
  int64_t ShortestNs() const;

 private:
  struct Ping {
    uint64_t number;
    int64_t sent_ns;
  };
  std::deque<Ping> waiting_;
  std::deque<int64_t> answers_ns_;
  uint64_t next_number_ = 1;
  int64_t last_sent_ns_ = 0;
  bool sent_any_ = false;
};
