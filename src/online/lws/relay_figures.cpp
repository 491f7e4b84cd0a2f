// Figures summed over the shards as they are read; the histogram's buckets
// cumulative, as the text format has them.
#include "online/lws/relay_figures.h"

#include <cstdio>

namespace {

// Keeps counts of late bundles and refusals, and writes the relay's metrics page.
// LatenessHistogram::Add uses relaxed atomics, while RefusalCounts guards its growing map with a
// mutex. MetricsText adds up the shards' atomics and writes each metric's HELP and TYPE lines
// before its samples. The shards are not stopped meanwhile, so figures on one page may be a moment
// apart.
std::string Number(double value) {
  char text[32];
  // Nine significant digits without trailing zeros: 0.005 gives "0.005" and 2.0 gives "2".
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// A label's value in the text format: backslash, quote and line feed escaped.
std::string LabelValue(const std::string& text) {
  // Built in one pass over the original, so a backslash added here is not escaped again: a"b
  // becomes a\"b.
  std::string escaped;
  for (const char c : text) {
    if (c == '\\') escaped += "\\\\";
    else if (c == '"') escaped += "\\\"";
    else if (c == '\n') escaped += "\\n";
    else escaped += c;
  }
  return escaped;
}

void Metric(std::string& page, const char* name, const char* type, const char* help) {
  page += std::string("# HELP ") + name + " " + help + "\n";
  page += std::string("# TYPE ") + name + " " + type + "\n";
}

}  // namespace

// Finds the first bucket whose bound is not below the lateness; one exactly on a bound belongs to
// that bucket, as "le" demands. Past the last bound the index equals the number of bounds, which
// is the extra bucket.
void LatenessHistogram::Add(uint64_t late_ns) {
  size_t bucket = 0;
  const double seconds = static_cast<double>(late_ns) / 1e9;
  while (bucket < kLatenessBoundsSeconds.size() && seconds > kLatenessBoundsSeconds[bucket]) ++bucket;
  // Just this one bucket is raised; MetricsText makes the buckets cumulative.
  counts[bucket].fetch_add(1, std::memory_order_relaxed);
  sum_ns.fetch_add(late_ns, std::memory_order_relaxed);
}

void RefusalCounts::Count(const std::string& reason) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // A reason not met before is entered with 0, then raised to 1.
  ++counts_[reason];
}

std::map<std::string, uint64_t> RefusalCounts::Counts() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The copy is made before the lock is let go, so the caller can walk it while Count goes on.
  return counts_;
}

std::string MetricsText(const RelayFigures& figures) {
  // Connections at the door are counted apart from the shards', so the total starts from them.
  int64_t rooms = 0, connections = figures.connections_at_door, room_connections = 0;
  uint64_t bundles = 0, sum_ns = 0;
  // One more than the bounds, for what is later than the last of them.
  std::array<uint64_t, kLatenessBoundsSeconds.size() + 1> counts{};
  for (const ShardFigures* shard : figures.shards) {
    rooms += shard->rooms.load(std::memory_order_relaxed);
    connections += shard->connections.load(std::memory_order_relaxed);
    room_connections += shard->room_connections.load(std::memory_order_relaxed);
    bundles += shard->bundles_sent.load(std::memory_order_relaxed);
    sum_ns += shard->lateness.sum_ns.load(std::memory_order_relaxed);
    for (size_t i = 0; i < counts.size(); ++i) counts[i] += shard->lateness.counts[i].load(std::memory_order_relaxed);
  }
  std::string page;
  Metric(page, "gurdo_relay_threads", "gauge", "Threads serving rooms.");
  page += "gurdo_relay_threads " + std::to_string(figures.shards.size()) + "\n";
  Metric(page, "gurdo_relay_going_away", "gauge", "1 once the relay has been told to stop.");
  page += std::string("gurdo_relay_going_away ") + (figures.going_away ? "1" : "0") + "\n";
  Metric(page, "gurdo_relay_rooms", "gauge", "Rooms open.");
  page += "gurdo_relay_rooms " + std::to_string(rooms) + "\n";
  Metric(page, "gurdo_relay_connections", "gauge", "Connections open, of every kind.");
  page += "gurdo_relay_connections " + std::to_string(connections) + "\n";
  Metric(page, "gurdo_relay_room_connections", "gauge", "Connections in a room.");
  page += "gurdo_relay_room_connections " + std::to_string(room_connections) + "\n";
  Metric(page, "gurdo_relay_joins_refused_total", "counter", "Connections and joins refused, by reason.");
  // With no refusals yet the metric has its HELP and TYPE lines but no sample.
  for (const auto& [reason, count] : figures.refused) {
    page += "gurdo_relay_joins_refused_total{reason=\"" + LabelValue(reason) + "\"} " + std::to_string(count) + "\n";
  }
  Metric(page, "gurdo_relay_bundles_sent_total", "counter", "Bundles (a tick and its keys) written to devices.");
  page += "gurdo_relay_bundles_sent_total " + std::to_string(bundles) + "\n";
  Metric(page, "gurdo_relay_bundle_lateness_seconds", "histogram",
         "How late each tick's bundles were handed to the connections, from the tick's edge.");
  uint64_t cumulative = 0;
  for (size_t i = 0; i < kLatenessBoundsSeconds.size(); ++i) {
    // Buckets holding 3, 2 and 1 are written as 3, 5 and, for +Inf, 6.
    cumulative += counts[i];
    page += "gurdo_relay_bundle_lateness_seconds_bucket{le=\"" + Number(kLatenessBoundsSeconds[i]) + "\"} " +
            std::to_string(cumulative) + "\n";
  }
  cumulative += counts.back();
  page += "gurdo_relay_bundle_lateness_seconds_bucket{le=\"+Inf\"} " + std::to_string(cumulative) + "\n";
  // Summed in whole nanoseconds and divided once: 1500000000 gives 1.5.
  page += "gurdo_relay_bundle_lateness_seconds_sum " + Number(static_cast<double>(sum_ns) / 1e9) + "\n";
  // Taken from the same loaded counts as the buckets, so it equals the +Inf bucket even while
  // shards go on counting.
  page += "gurdo_relay_bundle_lateness_seconds_count " + std::to_string(cumulative) + "\n";
  return page;
}
