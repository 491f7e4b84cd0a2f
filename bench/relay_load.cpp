// The benchmark's load on a relay: many rooms of four connections, spread
// over a few threads each with a libwebsockets client context of its own
// (one thread cannot read thousands of rooms' bundles in time), each
// connection typing its seat's keys at a player's pace and sending a
// screen hash every 18 ticks as a device does.
// Reports how late the bundles come (each tick's arrival against the
// connection's earliest on the relay's clock) and the relay's
// CPU and memory per room.
//
//   gurdo_relay_load --port PORT --rooms N --seconds S --code-prefix P [--relay-pid PID] [--threads T]
// Rooms P1 to PN must be open on the relay at 127.0.0.1:PORT.
#include <libwebsockets.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "process_figures.h"

namespace {

using Clock = std::chrono::steady_clock;
// One tick is about 54.925 ms, so 18 ticks take about 989 ms.
constexpr double kTickMs = 1000.0 * 65536.0 / 1193182.0;
constexpr int kSeatsPerRoom = 4;
constexpr double kWarmUpMs = 2000;  // a join's catch-up is not lateness
// The four seats' keys of a four-player game, as its host reports them.
const char kGameMessage[] = "game 4 CV BN QW ZX 3M 9O 7U RE";
// Indexed by seat_index and holding the same keys as kGameMessage in lower case: "CV BN" becomes
// "cvbn" for seat 0.
const char* const kSeatKeys[kSeatsPerRoom] = {"cvbn", "qwzx", "3m9o", "7ure"};

// Zero is the first call. The arbitrary start does no harm to the lateness, since each offset is
// compared only with others from the same clock.
double NowMs() {
  static const Clock::time_point start = Clock::now();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Libwebsockets keeps the address of this object as the socket's user data and writes wsi through
// a pointer into it, so it must not move once its connect has begun.
struct Connection {
  int room = 0;
  int seat_index = 0;  // 0 the host
  std::string path;
  lws* wsi = nullptr;
  bool welcomed = false;
  bool closed = false;
  double joined_ms = 0;
  std::vector<double> offsets_ms;  // each tick's arrival less T ticks
  double next_key_ms = 0;
  uint32_t random = 1;
  int keys_sent = 0;
  std::deque<std::string> outgoing;
};

std::vector<Connection> connections;
std::atomic<bool> measuring{false};
std::atomic<int> closed_early{0};

// Returns the upper 16 bits (0 to 65535), as the low bits of such a generator repeat with short
// periods. The caller's state advances, so each connection has its own sequence.
uint32_t NextRandom(uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return state >> 16;
}

// Only queues the text: libwebsockets wants writes made from the writable callback, which this
// asks for. The connection must still have its wsi.
void Send(Connection& connection, std::string message) {
  connection.outgoing.push_back(std::move(message));
  lws_callback_on_writable(connection.wsi);
}

void Received(Connection& connection, const std::string& text) {
  const double now = NowMs();
  if (text.rfind("welcome", 0) == 0) {
    connection.welcomed = true;
    connection.joined_ms = now;
    connection.next_key_ms = now + 300 + NextRandom(connection.random) % 300;
    // The host names the room's settings (no file), then its game.
    if (connection.seat_index == 0) {
      Send(connection, "settings none");
      Send(connection, kGameMessage);
    }
    return;
  }
  if (text.rfind("tick ", 0) != 0) return;
  const uint64_t tick = std::strtoull(text.c_str() + 5, nullptr, 10);
  const double offset = now - static_cast<double>(tick) * kTickMs;
  if (now - connection.joined_ms > kWarmUpMs && measuring) connection.offsets_ms.push_back(offset);
  if (tick % 18 == 0 && tick > 0) Send(connection, "hash " + std::to_string(tick) + " 0123456789abcdef");
}

// Runs inside lws_service on main's thread, so the connections and counters need no lock.
int Callback(lws* wsi, lws_callback_reasons reason, void* /*user*/, void* in, size_t length) {
  auto* connection = static_cast<Connection*>(lws_get_opaque_user_data(wsi));
  switch (reason) {
    case LWS_CALLBACK_CLIENT_RECEIVE:
      if (connection != nullptr) Received(*connection, std::string(static_cast<const char*>(in), length));
      return 0;
    case LWS_CALLBACK_CLIENT_WRITEABLE: {
      if (connection == nullptr || connection->outgoing.empty()) return 0;
      std::string message = std::move(connection->outgoing.front());
      connection->outgoing.pop_front();
      // Libwebsockets puts the frame header in the LWS_PRE bytes before the payload, so they must
      // belong to the buffer.
      std::vector<unsigned char> buffer(LWS_PRE + message.size());
      std::memcpy(buffer.data() + LWS_PRE, message.data(), message.size());
      lws_write(wsi, buffer.data() + LWS_PRE, message.size(), LWS_WRITE_TEXT);
      // One message goes out per callback; without asking again, the rest of the queue would wait
      // for the next Send.
      if (!connection->outgoing.empty()) lws_callback_on_writable(wsi);
      return 0;
    }
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
    case LWS_CALLBACK_CLIENT_CLOSED:
      // The flag counts a connection once, whether it failed to connect or closed later, and makes
      // TypeKeys pass it over once wsi is null.
      if (connection != nullptr && !connection->closed) {
        connection->closed = true;
        connection->wsi = nullptr;
        ++closed_early;
      }
      return 0;
    default:
      return lws_callback_http_dummy(wsi, reason, nullptr, in, length);
  }
}

// The entry with null names ends the list. Session data size is 0 because the state lives in
// Connection.
const lws_protocols kProtocols[] = {
    {"gurdo", Callback, 0, 4096, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

// Every connection of rooms [first, last) due types its next key.
void TypeKeys(int first, int last) {
  const double now = NowMs();
  for (size_t i = static_cast<size_t>(first * kSeatsPerRoom); i < static_cast<size_t>(last * kSeatsPerRoom); ++i) {
    Connection& connection = connections[i];
    if (!connection.welcomed || connection.closed || now < connection.next_key_ms) continue;
    const char* keys = kSeatKeys[connection.seat_index];
    Send(connection, std::string("key ") + keys[NextRandom(connection.random) % std::strlen(keys)]);
    ++connection.keys_sent;
    connection.next_key_ms = now + 300 + NextRandom(connection.random) % 300;
  }
}

// One thread's rooms [first, last): joined seat by seat (each room's host
// first), then played from the start of the measurement to its end.
// Its context is left for main to end once the figures are taken.
void Serve(int port, const std::string& prefix, int first, int last, std::barrier<>& joined,
           std::barrier<>& started, const double& end_ms, lws_context*& kept) {
  lws_context_creation_info info;
  std::memset(&info, 0, sizeof info);
  info.port = CONTEXT_PORT_NO_LISTEN;
  info.protocols = kProtocols;
  info.fd_limit_per_thread = static_cast<unsigned>((last - first) * kSeatsPerRoom + 64);
  lws_context* context = lws_create_context(&info);
  kept = context;
  for (int seat = 0; seat < kSeatsPerRoom && context != nullptr; ++seat) {
    for (int room = first; room < last; ++room) {
      Connection& connection = connections[static_cast<size_t>(room * kSeatsPerRoom + seat)];
      connection.room = room;
      connection.seat_index = seat;
      connection.random = static_cast<uint32_t>(room * 7919 + seat * 104729 + 1);
      connection.path = "/" + prefix + std::to_string(room + 1);
      lws_client_connect_info connect;
      std::memset(&connect, 0, sizeof connect);
      connect.context = context;
      connect.address = "127.0.0.1";
      connect.port = port;
      connect.path = connection.path.c_str();
      connect.host = "127.0.0.1";
      connect.protocol = "gurdo";
      connect.opaque_user_data = &connection;
      connect.pwsi = &connection.wsi;
      lws_client_connect_via_info(&connect);
    }
    // Each seat's round waits until its connections are in.
    const double until = NowMs() + 20000;
    auto in = [&] {
      for (int room = first; room < last; ++room) {
        const Connection& connection = connections[static_cast<size_t>(room * kSeatsPerRoom + seat)];
        if (!connection.welcomed && !connection.closed) return false;
      }
      return true;
    };
    while (!in() && NowMs() < until) lws_service(context, 0);
  }
  // The other threads' joins: this one's connections are read meanwhile.
  auto arrived = joined.arrive();
  (void)arrived;
  while (!measuring.load()) {
    if (context != nullptr) lws_service(context, 0);
  }
  started.arrive_and_wait();
  while (NowMs() < end_ms) {
    if (context != nullptr) lws_service(context, 0);
    TypeKeys(first, last);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0, rooms = 250, relay_pid = -1, threads = 1;
  double seconds = 30;
  std::string prefix;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--port") port = std::atoi(argv[i + 1]);
    else if (arg == "--rooms") rooms = std::atoi(argv[i + 1]);
    else if (arg == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (arg == "--code-prefix") prefix = argv[i + 1];
    else if (arg == "--relay-pid") relay_pid = std::atoi(argv[i + 1]);
    else if (arg == "--threads") threads = std::atoi(argv[i + 1]);
  }
  if (port <= 0 || prefix.empty() || rooms <= 0 || threads <= 0) {
    std::fprintf(stderr, "usage: gurdo_relay_load --port PORT --rooms N --seconds S --code-prefix P [--relay-pid PID] [--threads T]\n");
    return 2;
  }
  threads = std::min(threads, rooms);
  signal(SIGPIPE, SIG_IGN);
  lws_set_log_level(0, nullptr);
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  const long rss_before_kb = relay_pid > 0 ? StatusKb(relay_pid, "VmRSS:") : 0;

  connections.resize(static_cast<size_t>(rooms * kSeatsPerRoom));
  std::barrier<> joined(threads + 1);
  std::barrier<> started(threads + 1);
  double end_ms = 0;
  std::vector<std::thread> workers;
  std::vector<lws_context*> contexts(static_cast<size_t>(threads), nullptr);
  for (int t = 0; t < threads; ++t) {
    const int first = rooms * t / threads, last = rooms * (t + 1) / threads;
    workers.emplace_back(Serve, port, prefix, first, last, std::ref(joined), std::ref(started), std::cref(end_ms),
                         std::ref(contexts[static_cast<size_t>(t)]));
  }
  joined.arrive_and_wait();
  const uint64_t cpu_before = relay_pid > 0 ? CpuNs(relay_pid) : 0;
  const double start_ms = NowMs();
  end_ms = start_ms + seconds * 1000;
  measuring.store(true);
  started.arrive_and_wait();
  for (std::thread& worker : workers) worker.join();
  const double elapsed_ms = NowMs() - start_ms;
  int welcomed = 0, keys = 0;
  std::vector<double> lateness_ms;
  for (const Connection& connection : connections) {
    welcomed += connection.welcomed ? 1 : 0;
    keys += connection.keys_sent;
    if (connection.offsets_ms.empty()) continue;
    const double best = *std::min_element(connection.offsets_ms.begin(), connection.offsets_ms.end());
    for (double offset : connection.offsets_ms) lateness_ms.push_back(offset - best);
  }
  std::printf("load_rooms %d\n", rooms);
  std::printf("load_connections_welcomed %d of %zu\n", welcomed, connections.size());
  std::printf("load_connections_closed %d\n", closed_early.load());
  std::printf("load_seconds %.1f\n", elapsed_ms / 1000);
  std::printf("load_keys_per_second %.0f\n", keys * 1000.0 / elapsed_ms);
  std::printf("load_bundles %zu\n", lateness_ms.size());
  std::printf("load_bundle_lateness_median_ms %.2f\n", Percentile(lateness_ms, 0.5));
  std::printf("load_bundle_lateness_p99_ms %.2f\n", Percentile(lateness_ms, 0.99));
  std::printf("load_bundle_lateness_max_ms %.2f\n", Percentile(lateness_ms, 1.0));
  if (relay_pid > 0) {
    const double cpu_percent = 100.0 * static_cast<double>(CpuNs(relay_pid) - cpu_before) / 1e6 / elapsed_ms;
    std::printf("load_relay_cpu_percent %.2f\n", cpu_percent);
    std::printf("load_relay_cpu_percent_per_room %.4f\n", cpu_percent / rooms);
    const long rss_kb = StatusKb(relay_pid, "VmRSS:");
    std::printf("load_relay_memory_kb %ld\n", rss_kb);
    std::printf("load_relay_memory_before_kb %ld\n", rss_before_kb);
    std::printf("load_relay_memory_kb_per_room %.1f\n", static_cast<double>(rss_kb - rss_before_kb) / rooms);
  }
  for (lws_context* context : contexts) {
    if (context != nullptr) lws_context_destroy(context);
  }
  return 0;
}
