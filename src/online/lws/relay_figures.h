// The relay's figures for its operator: each shard's rooms, connections,
// bundles sent and how late its ticks were, the refusals by reason, and
// all of them as the Prometheus text format.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The upper bounds of the lateness histogram's buckets, in seconds.
inline constexpr std::array<double, 10> kLatenessBoundsSeconds = {
    0.0005, 0.001, 0.002, 0.005, 0.010, 0.020, 0.050, 0.100, 0.250, 1.0};

// How late each tick's bundles were handed to the connections, from the
// tick's edge: a count a bucket (the last past every bound) and the sum.
struct LatenessHistogram {
  std::array<std::atomic<uint64_t>, kLatenessBoundsSeconds.size() + 1> counts{};
  std::atomic<uint64_t> sum_ns{0};
  void Add(uint64_t late_ns);
};

// Written by its shard's thread only, read by the door's.
struct ShardFigures {
  std::atomic<int64_t> rooms{0};
  std::atomic<int64_t> connections{0};       // every connection it holds
  std::atomic<int64_t> room_connections{0};  // of them, those in a room
  std::atomic<uint64_t> bundles_sent{0};     // tick messages written to connections
  LatenessHistogram lateness;
};

// Connections and joins refused, by reason.
class RefusalCounts {
 public:
  void Count(const std::string& reason);
  std::map<std::string, uint64_t> Counts();

 private:
  std::mutex mutex_;
  std::map<std::string, uint64_t> counts_;
};

struct RelayFigures {
  std::vector<const ShardFigures*> shards;
  std::map<std::string, uint64_t> refused;
  int64_t connections_at_door = 0;  // accepted, their request line not yet read
  bool going_away = false;
};

// The figures as a page of the Prometheus text format (version 0.0.4).
std::string MetricsText(const RelayFigures& figures);
