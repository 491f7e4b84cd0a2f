// One of the relay's threads: its own libwebsockets context, its own rooms
// and their tick, and the connections the door hands it. A room and all of
// its connections live on one shard, so a shard's rooms need no lock; what
// the shards share (the limits of every address, the log, the figures)
// passes through RelayShared.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "online/lws/relay_figures.h"
#include "online/lws/relay_log.h"
#include "online/room/door_limits.h"
#include "online/room/room.h"

struct lws;
struct lws_context;
struct lws_vhost;
struct RelayOptions;

// The shard that holds the room of this code, of `shards`: the code's
// hash, so that the door needs no table of rooms.
int ShardOfCode(const std::string& code, int shards);

// What every shard and the door share.
struct RelayShared {
  explicit RelayShared(const DoorLimitOptions& options) : limits(options) {}
  DoorLimits limits;
  RelayLog log;
  RefusalCounts refusals;
  std::atomic<bool> log_taken{false};  // the first room's log is given out

  // A connection or join refused: one line of the log, and counted.
  void Refused(const std::string& address, const std::string& why, uint64_t now_ns);
};

class RelayShard {
 public:
  RelayShard(const RelayOptions& options, int index, int shards, RelayShared& shared);
  ~RelayShard();
  RelayShard(const RelayShard&) = delete;
  RelayShard& operator=(const RelayShard&) = delete;

  // Its context, its clock from start_ns; `port` the relay's, for Origins.
  bool Start(int port, uint64_t start_ns, std::string& error);
  // A room named at the start, before Run.
  void MakeNamedRoom(const std::string& code);
  // Serves until Stop, or until it has gone away and every connection closed.
  void Run();

  // From any thread.
  // A connection accepted at the door, its bytes not yet read; the shard
  // owns it from here.
  void Hand(int fd, const std::string& address, uint64_t opened_ns);
  // No more joins; every room stops, its devices told that the relay is
  // going away, and every connection is closed.
  void GoAway();
  // Ends Run at once.
  void Stop();
  bool Finished() const { return finished_.load(); }
  const ShardFigures& Figures() const { return figures_; }

  // The lws callbacks' work, per event.
  int OnEvent(lws* wsi, int reason, void* in, size_t length);
  int OnTickEvent(int reason);
  int OnHandEvent(int reason);

 private:
  struct Peer;
  struct Link;
  struct RoomPlace;
  struct Handed {
    int fd;
    std::string address;
    uint64_t opened_ns;
  };
  class Output;

  void TakeHanded();
  void LeaveEveryRoom();
  void SweepEverySecond(uint64_t now);
  void CheckControlBytes(uint64_t now);
  void CloseRoomConnection(int id, const std::string& why);
  void StartAgainIfDone(RoomPlace& place);
  void CountFigures();

  bool Admit(lws* wsi);
  int ServeSiteFile(lws* wsi);
  void Opened(lws* wsi);
  void Received(lws* wsi, const char* data, size_t length);
  int Writable(lws* wsi);
  void Closed(lws* wsi);
  bool AdoptFile(int fd, const char* protocol);
  bool StartTickTimer();
  void ArmTickTimer();
  void Tick();
  RoomPlace* MakeRoom(const std::string& code);
  std::string NewRoomCode() const;

  const RelayOptions& options_;
  const int index_;
  const int shards_;
  RelayShared& shared_;
  lws_context* context_ = nullptr;
  lws_vhost* vhost_ = nullptr;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> going_away_{false};
  std::atomic<bool> finished_{false};
  bool gone_away_ = false;  // its rooms stopped and their connections closing
  int tick_fd_ = -1;  // a timerfd set to the next tick edge; lws closes it
  int hand_fd_ = -1;  // an eventfd: connections handed, or going away
  uint64_t start_ns_ = 0;
  uint64_t ticks_ = 0;
  uint64_t tick_done_ns_ = 0;  // when the last tick's bundles were handed out
  bool wrote_ = false;         // the turn of lws's loop wrote to a connection
  std::mutex handed_mutex_;
  std::vector<Handed> handed_;
  std::map<int, std::unique_ptr<Link>> links_;  // every connection taken, by id
  int next_connection_ = 1;
  std::map<int, std::unique_ptr<Peer>> peers_;
  std::map<std::string, std::unique_ptr<RoomPlace>> rooms_;
  std::unique_ptr<Output> output_;
  ShardFigures figures_;
};
