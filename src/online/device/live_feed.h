// A device's side of a game played through a relay: the bundles that come
// in, played as the run's steps behind a jitter buffer of a few ticks, and
// the keys typed here, the screen's hashes and (on the host's device) the
// game's seat keys sent out.
//
// The jitter buffer of J ticks: tick T is played when the bundles of T to
// T + J - 1 are in, then the next ones one a tick of the local clock. A
// device more than a tick further behind the newest bundle (a spectator
// joining late, after a stall of the program) plays at once, as fast as
// the program goes idle, until it is back in the buffer.
//
// A relay that sends more than a room's game can make (RelayBounds) ends
// the run at once: the bundles not played are let go. A bundle that is
// not in when it is due stalls the run; the buffer grows by a tick (up to
// kMaxJitterTicks) when the stall was short enough for a bigger buffer to
// have covered it, and is filled again before the run goes on. After
// kShrinkAfterTicks ticks played on time, each with its next bundle in
// already, a buffer a tick smaller would not have stalled: it shrinks by a
// tick (down to kFirstJitterTicks), the next tick played at once.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "online/device/relay_bounds.h"
#include "online/device/room_status.h"
#include "pc/input/live_steps.h"

// Where a device's messages go: the connection to the relay.
class DeviceLink {
 public:
  virtual ~DeviceLink() = default;
  virtual void Send(const std::string& message) = 0;
};

// Everything here runs on the program's own thread: the device's session
// hands the relay's messages over at the program's idle points.

// The exit code of a device whose game stopped on its own: the relay or the
// host gone, or the devices' games found to differ.
inline constexpr int kGameStoppedExitCode = 4;

class LiveFeed : public LiveSteps {
 public:
  static constexpr uint64_t kFirstJitterTicks = 2;
  static constexpr uint64_t kMaxJitterTicks = 9;
  // A stall up to this long grows the buffer; a longer one (a lost packet
  // sent again) would stall a buffer of any size the players would bear.
  static constexpr uint64_t kGrowForStallTicks = 2;
  static constexpr uint64_t kShrinkAfterTicks = 36;  // two seconds

  // seat: 1 to 4, or 0 watching; start_count: the relay's start.
  LiveFeed(uint32_t start_count, int seat, DeviceLink& link);

  // The screen memory hashed, and for the host read for the game's seats,
  // at the idle point after each tick; none until it is given.
  void WatchScreen(const uint8_t* screen_memory);

  // One message of the relay, or the connection's loss.
  void Receive(const std::string& message);
  void ConnectionLost(const std::string& why);

  // LiveSteps, on the program's thread.
  uint32_t StartCount() const override { return start_count_; }
  void KeyTyped(std::string_view bytes) override;
  IdleStep Take(uint64_t real_ticks) override;
  int End(int exit_code) override;

  int Seat() const { return seat_; }
  uint64_t PlayedTicks() const { return played_ticks_; }
  uint64_t NewestTick() const { return newest_tick_; }
  uint64_t JitterTicks() const { return jitter_ticks_; }
  // Who held each seat last (seat 1 first), empty for one never held.
  const std::vector<std::string>& Holders() const { return holders_; }
  // Why the game stopped, empty while it goes on; the relay's own words in
  // it are quoted (ShownText).
  std::string StopReason() const;
  // The seat, the holders, the buffer and the stop, for the room's words.
  RoomState State() const;

 private:
  void AfterTick();
  IdleStep PlayNext();
  void NotePacedTick(bool next_in);
  void Misbehaved(const std::string& what);

  const uint32_t start_count_;
  const int seat_;
  DeviceLink& link_;
  const uint8_t* screen_ = nullptr;

  struct Bundle {
    uint64_t tick;
    std::string keys;  // each key's length in a byte, then its bytes
  };
  std::deque<Bundle> bundles_;  // not played yet, those with keys only
  uint64_t newest_tick_ = 0;
  RelayBounds bounds_;
  uint64_t real_ticks_ = 0;     // at the last Take
  bool misbehaved_ = false;     // the relay sent what no room makes
  bool stopping_ = false;
  uint64_t stop_tick_ = 0;
  std::string stop_reason_;
  std::vector<std::string> holders_;
  std::vector<bool> away_;  // as the relay said last

  uint64_t played_ticks_ = 0;
  std::deque<std::string> keys_due_;  // of the tick played last
  size_t keys_of_tick_ = 0;           // its bundle's keys, taken or due
  bool after_tick_done_ = true;
  // Filling the buffer, playing at once down to it, one tick a real tick,
  // or waiting for a bundle that was due.
  enum class Pace { kFilling, kCatchingUp, kPaced, kStalled };
  Pace pace_ = Pace::kFilling;
  int64_t offset_ticks_ = 0;    // paced: tick T is due at real tick T + offset
  uint64_t stalled_at_ = 0;     // the real tick the due bundle was missed at
  uint64_t spare_ticks_ = 0;    // ticks played on time in a row, the next one in
  uint64_t jitter_ticks_ = kFirstJitterTicks;
  uint64_t largest_jitter_ticks_ = kFirstJitterTicks;  // told at the end
  bool ended_here_ = false;     // the run ended because the game stopped
  std::string reported_game_;   // the host's last `game` message
};
