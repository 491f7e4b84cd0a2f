// The relay on libwebsockets: game rooms reached at ws://HOST:PORT/CODE,
// their clock ticking for all of them, each connection's messages handed
// to its room and the room's messages written back. Binary messages, an
// Origin other than the relay's own address, a wrong code and too many
// joins from one address are refused at the door. Plain HTTP on the same
// port gets the page's site, its listed files only.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/room/join_limiter.h"
#include "online/room/room.h"

struct lws;
struct lws_context;

struct RelayOptions {
  int port = 0;                   // 0: any free port (see Port())
  std::string interface;          // empty: every address
  std::vector<std::string> codes; // rooms made at the start
  bool rooms_on_demand = false;   // a connection to /new makes a room and hosts it
  int max_rooms = 256;
  int joins_at_once_per_address = 8;
  int joins_per_minute_per_address = 30;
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

  // Listens on the port; false with the reason when it cannot.
  bool Start(const RelayOptions& options, std::string& error);
  int Port() const { return port_; }
  // Serves until Stop (from any thread, or a signal's handler via it).
  void Run();
  void Stop();

  // The lws callbacks' work, per event: the rooms' connections, the tick.
  int OnEvent(lws* wsi, int reason, void* in, size_t length);
  int OnTickEvent(int reason);

 private:
  struct Peer;
  struct RoomPlace;
  class Output;

  bool Admit(lws* wsi);
  int ServeSiteFile(lws* wsi);
  void Opened(lws* wsi);
  void Received(lws* wsi, const char* data, size_t length);
  int Writable(lws* wsi);
  void Closed(lws* wsi);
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
  int next_connection_ = 1;
  std::map<int, std::unique_ptr<Peer>> peers_;
  std::map<std::string, std::unique_ptr<RoomPlace>> rooms_;
  std::unique_ptr<Output> output_;
};
