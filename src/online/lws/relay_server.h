// The relay on libwebsockets: game rooms reached at ws://HOST:PORT/CODE,
// their clock ticking for all of them, each connection's messages handed
// to its room and the room's messages written back. The relay accepts its
// connections itself, a few a turn, within limits in all and by address;
// an Origin other than the names it serves, a wrong code, too many joins,
// new rooms or failed joins are refused at the door, and binary messages
// and floods of control frames cut off. Plain HTTP on the same port gets
// the page's site, its listed files only, for a limited time.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/lws/relay_log.h"
#include "online/room/connection_limiter.h"
#include "online/room/join_limiter.h"
#include "online/room/room.h"

struct lws;
struct lws_context;
struct lws_vhost;

struct RelayOptions {
  int port = 0;                   // 0: any free port (see Port())
  std::string interface;          // empty: every address
  std::vector<std::string> codes; // rooms made at the start
  std::string name;               // behind a proxy: every code made begins NAME-
  bool rooms_on_demand = false;   // a connection to /new makes a room and hosts it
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
  bool quiet = false;             // no library messages on standard error
};

class RelayServer {
 public:
  RelayServer();
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  // Listens on the port; false with the reason when it cannot. The
  // connections at once are cut to what the descriptors allow.
  bool Start(const RelayOptions& options, std::string& error);
  int Port() const { return port_; }
  // Serves until Stop (from any thread, or a signal's handler via it).
  void Run();
  void Stop();

  // The lws callbacks' work, per event: the rooms' connections, the tick.
  int OnEvent(lws* wsi, int reason, void* in, size_t length);
  int OnTickEvent(int reason);
  int OnListenEvent(int reason);
  // The most connections it takes at once, as started.
  int MaxConnections() const { return options_.connections.total; }

 private:
  struct Peer;
  struct Link;
  struct RoomPlace;
  class Output;

  bool Listen(std::string& error);
  void Accept();
  void SweepEverySecond(uint64_t now);
  void CheckControlBytes(uint64_t now);
  void CloseRoomConnection(int id, const std::string& why);
  void StartAgainIfDone(RoomPlace& place);
  bool MayMakeRoom(const std::string& address, uint64_t now, std::string& why);
  void Refused(const std::string& address, const std::string& why);

  bool Admit(lws* wsi);
  int ServeSiteFile(lws* wsi);
  void Opened(lws* wsi);
  void Received(lws* wsi, const char* data, size_t length);
  int Writable(lws* wsi);
  void Closed(lws* wsi);
  bool AdoptFile(int fd, const char* protocol, lws** adopted);
  bool StartTickTimer();
  void ArmTickTimer();
  void Tick();
  RoomPlace* MakeRoom(const std::string& code);

  RelayOptions options_;
  lws_context* context_ = nullptr;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  int tick_fd_ = -1;  // a timerfd set to the next tick edge; lws closes it
  uint64_t start_ns_ = 0;
  uint64_t ticks_ = 0;
  JoinLimiter joins_{8, 30};
  ConnectionLimiter connections_;
  MinuteWindow new_rooms_{60};
  MinuteWindow failed_joins_{120};
  RelayLog log_;
  lws_vhost* vhost_ = nullptr;
  int listen_fd_ = -1;          // adopted by lws, which closes it
  lws* listen_wsi_ = nullptr;
  uint64_t listen_paused_until_ns_ = 0;  // out of the poll after accept failed for want of descriptors
  std::map<int, std::unique_ptr<Link>> links_;  // every connection accepted, by id
  int next_connection_ = 1;
  std::map<int, std::unique_ptr<Peer>> peers_;
  std::map<std::string, std::unique_ptr<RoomPlace>> rooms_;
  std::unique_ptr<Output> output_;
};
