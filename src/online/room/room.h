// A game room of the relay, free of sockets: it owns the game's clock (the
// time of day it starts at and every tick), gives seats in the order of
// joining (the first connection is the host, seat 1), stamps each key with
// the seat of the connection it came on, and at every tick publishes one
// bundle (the tick and its keys) to every connection and into the log, a
// recording that gurdo-sim and --replay play back.
//
// A key goes into the bundle of the tick its device names (a device runs
// ahead of the room's clock by its delay) if that bundle has not been sent,
// else into the earliest not sent, and its device is told at once which
// (`placed`), before that bundle goes out.
//
// The seat keys: the host runs the menu, so all of its keys are kept. The
// host's device reads its game's scene from screen memory and reports each
// seat's aim and fire keys (`game` messages); another seat's key is kept
// only if it is one of its own seat's keys in the game the host last
// reported, and a spectator's keys are all dropped.
//
// A seat is its player's by a token sent with its welcome: a seat whose
// device drops is kept for a while, away, and taken back by the token
// (`back`) on a new connection, which is sent the log from its start. The
// host's screen hashes are the room's: a seated device whose hash differs
// is told to start again, and let go if it differs again; a watcher's
// hashes count for nothing.
//
// The room's settings record is the host's: its device names it
// (`settings`) as soon as it is welcomed; every other device is welcomed
// with it, and only once it is named. The log begins then, with it as the
// recording's `settings` line.
#pragma once

#include <cstdint>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "online/protocol/net_messages.h"
#include "online/room/rate_limit.h"
#include "pc/input/stepped_input.h"

// Where the room's messages go: the server writes them to the connections.
class RoomOutput {
 public:
  virtual ~RoomOutput() = default;
  virtual void Send(int connection, const std::string& message) = 0;
  // The connection is to be closed; the room has let it go already.
  virtual void Close(int connection, const std::string& why) = 0;
};

struct RoomLimits {
  uint32_t messages_per_second = 60;  // well above a player's pace and the hashes
  uint32_t burst_messages = 120;
  uint32_t flood_messages = 240;      // dropped past the allowance, then cut off
  int keys_per_tick = kSeatKeysPerTick;  // of one connection in one bundle; more go into the next
  // A connection's keys in the bundles beyond the next at most (a keyboard
  // buffer's worth); more are dropped.
  size_t waiting_keys = 16;
  uint64_t idle_ns = 60ull * 1000000000ull;
  // A host alone, with no other seat taken and no game, stops the room
  // after this long: a room nobody plays in is given back.
  uint64_t lone_host_ns = 300ull * 1000000000ull;
  int max_connections = 16;           // seats and spectators
  size_t max_logged_keys = kRoomKeys;  // then the room stops
  // The log trails the clock by so many ticks, so that it can end where the
  // host's program ended (its `end` comes a round trip late).
  uint64_t log_behind_ticks = 0;
  // A seat whose device dropped is kept for its player this long.
  uint64_t seat_kept_ns = kSeatKeptSeconds * 1000000000ull;
};

class Room {
 public:
  // The clock starts at BIOS count start_count; `log`, if given, is told of
  // the room's settings, the start and every step (once the host has named
  // its settings, or the room has ended without them).
  Room(uint32_t start_count, RoomOutput& output, StepRecorder* log = nullptr, RoomLimits limits = {});
  // The log is written up to the clock's tick, unless it has ended.
  ~Room();
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  // A new connection from `holder` (its address, shown to the host): its
  // seat 1 to 4, 0 to watch, or -1 when the room is full or stopped (the
  // connection is then not the room's). It is sent its welcome and every
  // bundle so far, and everyone the seats' holders: at once for the host,
  // for the others once the host has named the room's settings.
  int Join(int connection, const std::string& holder, uint64_t now_ns);
  // The connection is gone: its seat is kept for its player a while (away),
  // then free again. Without the host the game stops.
  void Leave(int connection);
  // The connection is closed for what it sent: its seat is not kept.
  void LetGo(int connection, const std::string& why) { CloseConnection(connection, why); }
  // A text message from the connection. A malformed, oversized or flooding
  // one closes the connection; keys that are not its seat's are dropped.
  // Every key taken is answered with the tick it went into, 0 if dropped.
  void Receive(int connection, const std::string& text, uint64_t now_ns);
  // The clock moves on one tick: the bundle is published; connections idle
  // too long are closed.
  void Tick(uint64_t now_ns);
  // Ends the game on every device, saying why.
  void Stop(const std::string& reason);

  bool Stopped() const { return stopped_; }
  bool Empty() const { return connections_.empty(); }
  // The connections in the room, to be closed once it has stopped.
  std::vector<int> Connections() const;
  uint64_t CurrentTick() const { return tick_; }
  // The room's settings record, named once the host has sent it.
  const StartSettings& Settings() const { return settings_; }
  uint32_t StartCount() const { return start_count_; }
  int SeatOf(int connection) const;
  // Who holds each seat (seat 1 first); empty for a free seat.
  std::vector<std::string> Holders() const;
  // Which seats are kept for a player whose device dropped.
  std::vector<bool> Away() const;

 private:
  struct Connection {
    int seat;  // 1 to 4, 0 watching
    std::string holder;
    RateLimit rate;
    uint64_t last_message_ns;
    bool starting_again = false;       // told `again`: its hashes count no more
    bool welcomed = false;             // sent its welcome: the room's messages go to it
    bool keyed_pace = false;           // sent only ticks with keys and one in five seconds
  };
  // A seat taken: by a connection, or away (kept for its player).
  struct Seat {
    std::string token;  // empty for a free seat
    std::string holder;
    int connection = 0;  // 0 while away
    uint64_t away_since_ns = 0;
    bool started_again = false;  // its device was told `again` once
  };
  struct Bundle {
    uint64_t tick;
    std::vector<std::string> keys;
  };
  // A key placed in a bundle not sent yet, and the connection it came on.
  struct ComingKey {
    int connection;
    std::string key;
  };

  int FreeSeat() const;
  bool KeepsKey(int seat, const std::string& key) const;
  // Places a connection's key; the tick of the bundle it went into, 0 when
  // dropped.
  uint64_t PlaceKey(int connection, const std::string& key, uint64_t named_tick);
  void TakeMessage(int connection, Connection& sender, const DeviceMessage& message);
  void TakeHash(int connection, const Connection& sender, uint64_t tick, uint64_t hash);
  // A seated device's hash differs from the host's at `tick`.
  void Differs(int connection, uint64_t tick);
  void TakeBack(int connection, Connection& sender, const std::string& token);
  // The host names the room's settings: the log begins, the devices
  // waiting for them are welcomed.
  void TakeSettings(const std::optional<std::string>& bytes);
  // The log's first lines, once: the settings (if named) and the clock.
  void BeginLog();
  // The welcome and the log so far, to a connection.
  void Welcome(int connection, int seat);
  void KeepSeatsFor(uint64_t now_ns);
  // The log's ticks and keys up to where it trails the clock.
  void LogBehindClock();
  // The log's ticks and keys up to `tick`, of which only so many keys.
  void LogUpTo(uint64_t tick, size_t keys_of_last_tick = SIZE_MAX);
  void EndLog(uint64_t tick, uint64_t taken_keys);
  void CloseConnection(int connection, const std::string& why, bool keep_seat = false);
  void Broadcast(const std::string& message);
  // A tick's bundle to every connection that is sent it.
  void SendBundle(const RelayMessage& bundle);
  void SendHolders();

  uint32_t start_count_;
  RoomOutput& output_;
  StepRecorder* log_;
  RoomLimits limits_;
  std::map<int, Connection> connections_;
  uint64_t tick_ = 0;
  uint64_t last_keyed_tick_ = 0;  // the last tick whose bundle had keys
  // tick -> the keys of its bundle, in the order placed; only ticks not sent
  std::map<uint64_t, std::vector<ComingKey>> coming_;
  std::vector<Bundle> history_;            // the bundles that had keys
  size_t logged_keys_ = 0;
  uint64_t log_tick_ = 0;      // the log has the ticks up to this one
  size_t log_bundles_ = 0;     // and so many of history_'s bundles
  bool log_ended_ = false;
  bool log_begun_ = false;
  StartSettings settings_;  // the host's, once it has named them
  std::vector<SeatKeys> game_seats_;       // as the host last reported; empty outside a game
  std::vector<Seat> seats_ = std::vector<Seat>(kRoomSeats);  // seat 1 first
  std::map<uint64_t, uint64_t> host_hashes_;  // tick -> the host's hash of it
  // tick -> the seated devices' hashes waiting for the host's
  std::map<uint64_t, std::vector<std::pair<int, uint64_t>>> waiting_hashes_;
  uint64_t now_ns_ = 0;  // the last time the room was told
  bool host_joined_ = false;
  bool stopped_ = false;
  uint64_t busy_ns_ = 0;  // the last time another seat was taken or a game was on
};
