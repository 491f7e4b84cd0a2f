// The relay on libwebsockets: game rooms reached at ws://HOST:PORT/CODE,
// spread over shards, each a thread with its own rooms, their clock and
// their connections (relay_shard.h). The door, on the thread that runs the
// relay, accepts every connection itself, a few a turn, within limits in
// all and by address, looks at its request line (without reading it) for
// the room it asks for and hands it to the shard that holds that room: a
// code's shard follows from the code, /new goes to the shard with the
// fewest rooms, anything else in turn. An Origin other than the names it
// serves, a wrong code, too many joins, new rooms or failed joins are
// refused by the shard, binary messages and floods of control frames cut
// off. Plain HTTP on the same port gets the page's site, its listed files
// only, for a limited time. Over TLS the door cannot read the request
// line, and one shard holds every room.
//
// Going away (SIGTERM): the door stops accepting, every room stops with
// "the relay is going away" sent to its devices, and the relay ends once
// every connection has closed, within kGoAwaySeconds at most.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "online/lws/metrics_port.h"
#include "online/room/connection_limiter.h"
#include "online/room/room.h"

class RelayShard;
struct RelayShared;

// From the signal to the end at most, however slow the devices read.
inline constexpr int kGoAwaySeconds = 5;

struct RelayOptions {
  int port = 0;                   // 0: any free port (see Port())
  std::string interface;          // empty: every address
  std::vector<std::string> codes; // rooms made at the start
  std::string name;               // behind a proxy: every code made begins NAME-
  bool rooms_on_demand = false;   // a connection to /new makes a room and hosts it
  int threads = 1;                // shards, each a thread with rooms of its own
  int max_rooms = 256;
  int joins_at_once_per_address = 8;
  int joins_per_minute_per_address = 30;
  ConnectionLimits connections;
  int new_rooms_per_address = 2;        // rooms made by /new one address hosts at once
  int new_rooms_per_minute = 60;        // rooms made by /new a minute, of every address
  int failed_joins_per_minute = 120;    // wrong codes a minute, of every address; past it none is tried
  int http_seconds = 30;                // a connection not in a room is closed after this long
  int control_bytes_per_second = 1024;  // a room connection's bytes besides its messages (pings, ...)
  int queue_seconds = 10;               // a room connection's messages left unread past its history, in ticks' time
  std::vector<std::string> served_names;  // a page's Origin names one; empty: the relay's addresses and host name
  RoomLimits room;
  std::string log_path;           // the log of the first room, if given
  std::string certificate_path;   // with key_path: wss
  std::string key_path;
  std::string site_dir;           // the page's site served beside the rooms; empty: none
  std::string metrics_interface;  // with metrics_port: the operator's port (metrics_port.h)
  int metrics_port = 0;           // 0: none
  bool quiet = false;             // no library messages on standard error
};

class RelayServer {
 public:
  RelayServer();
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  // Listens on the port (and the metrics port); false with the reason
  // when it cannot. The connections at once are cut to what the
  // descriptors allow.
  bool Start(const RelayOptions& options, std::string& error);
  int Port() const { return port_; }
  // Serves until Stop, or until it has gone away: the shards on threads
  // of their own, the door on this one.
  void Run();
  // Both from any thread, or a signal's handler. Stop ends at once;
  // GoAway tells every room's devices first (Stop after it ends at once).
  void Stop();
  void GoAway();

  // The most connections it takes at once, as started.
  int MaxConnections() const { return options_.connections.total; }
  int Threads() const { return static_cast<int>(shards_.size()); }

 private:
  struct Waiting {
    std::string address;
    uint64_t opened_ns;
  };

  void Accept();
  void Look(int fd);
  void HandTo(int fd, int shard);
  int ShardForRequest(const std::string& request_line);
  void Drop(int fd, const std::string& why);
  void SweepEverySecond(uint64_t now);
  void BeginGoingAway(uint64_t now);
  void EndShards();
  std::string Figures();

  RelayOptions options_;
  std::unique_ptr<RelayShared> shared_;
  std::vector<std::unique_ptr<RelayShard>> shards_;
  std::vector<std::thread> threads_;
  MetricsPort metrics_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> going_away_{false};
  int wake_fd_ = -1;    // an eventfd: Stop or GoAway
  int poll_fd_ = -1;    // the door's epoll
  int listen_fd_ = -1;
  uint64_t listen_paused_until_ns_ = 0;  // out of the poll after accept failed for want of descriptors
  uint64_t gone_by_ns_ = 0;              // going away: the end, at the latest
  std::map<int, Waiting> waiting_;       // accepted, their request line not yet in
  int next_shard_ = 0;                   // the next for requests of no room
};
