// What the relay's threads share at its door: the connections and joins of
// each address, the failed joins and new rooms of a minute and the rooms
// in all. Each thread keeps its own rooms; only a connection's opening,
// joining and closing pass through here, under one lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "online/room/connection_limiter.h"
#include "online/room/join_limiter.h"

struct DoorLimitOptions {
  ConnectionLimits connections;
  int max_rooms = 256;
  int joins_at_once_per_address = 8;
  int joins_per_minute_per_address = 30;
  int new_rooms_per_address = 2;     // rooms made by /new one address hosts at once
  int new_rooms_per_minute = 60;     // rooms made by /new a minute, of every address
  int failed_joins_per_minute = 120; // wrong codes a minute, of every address
};

class DoorLimits {
 public:
  enum JoinKind { kNewRoom, kCode };

  explicit DoorLimits(const DoorLimitOptions& options = {});

  // A connection accepted from `address`; kOpen holds its place until Closed.
  ConnectionLimiter::Verdict TryOpen(const std::string& address, uint64_t now_ns);
  void Closed(const std::string& address);

  // A WebSocket asking for a room: empty when it may join (it then holds a
  // join of its address until Left), else why not. `room_known`: the code
  // names a room of the thread it came to.
  std::string TryJoin(const std::string& address, JoinKind kind, bool room_known, uint64_t now_ns);
  void Left(const std::string& address);

  // A room made by /new for `address`, counted if the limits allow it.
  bool TakeNewRoom(const std::string& address, uint64_t now_ns);
  // A room named at the start, counted if the relay has room for it.
  bool TakeNamedRoom();
  // A room let go; `host_address` of a /new room, empty for a named one.
  void RoomGone(const std::string& host_address);

  // Lets go of the addresses no longer connecting.
  void Forget(uint64_t now_ns);
  int Rooms();

 private:
  bool MayMakeRoom(const std::string& address, uint64_t now_ns, std::string& why);

  std::mutex mutex_;
  DoorLimitOptions options_;
  ConnectionLimiter connections_;
  JoinLimiter joins_;
  MinuteWindow new_rooms_;
  MinuteWindow failed_joins_;
  int rooms_ = 0;
  std::map<std::string, int> hosted_;  // rooms made by /new, by the address that hosts them
};
