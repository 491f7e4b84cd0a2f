// A device's side of a game played through a relay: the bundles that come
// in, played as the run's steps behind a jitter buffer of a few ticks, and
// the keys typed here, the screen's hashes and (on the host's device) the
// game's seat keys sent out.
//
// The clock follows the bundles' arrivals. Each bundle's lateness is when
// it came less its tick's place on the room's time line; the smallest over
// the last kWindowTicks arrivals is the link's own. Tick T is due that late
// after its place, plus the jitter buffer of J ticks: it is played when it
// is in and due, so that with no buffer (J = 0, a clean link) each bundle
// is played as soon as it comes. Ticks due long ago (a spectator joining
// late, a program that was stopped) are played at once, as fast as the
// program goes idle.
//
// A bundle that comes later than its due time (by more than kLateSlackNs)
// grows the buffer by a tick (up to kMaxJitterTicks) when a bigger buffer
// would have covered it; a longer wait (a lost packet sent again) does
// not. After kShrinkAfterTicks bundles each in a tick or more before it was
// due, it shrinks by a tick (down to kFirstJitterTicks).
//
// A program that waits for keys alone is not woken for ticks without keys:
// those due are played in one step once a second's worth has gathered, or
// with the next bundle that has keys. Once it has waited so for a second,
// the relay is asked to send this device only ticks with keys and one in
// five seconds (`pace keyed`), and every tick again (`pace every`) when the
// program is busy; the relay sends every device every tick after any keys
// by itself. While ticks come seconds apart the jitter buffer is left as
// it is.
//
// A relay that sends more than a room's game can make (RelayBounds) ends
// the run at once: the bundles not played are let go.
//
// Running ahead (a device that may, on the program's own stack): during a
// game the device plays each tick when the relay will be at it by the time
// a key sent now reaches it (a round trip before its bundle comes), with
// this device's own keys at once, in the tick they were typed in, and
// nobody else's. Each tick's end is saved. When a bundle comes that differs
// from what was played for its tick, the moment before it is put back and
// the ticks played since are run again at once, with the bundle's keys and
// the own keys still expected. Only ticks whose bundle matched what was
// played are the room's: their screen hashes are sent then, and the
// settings file is written only in them. Outside a game (the menus, the
// calculator, the questions) the device waits until every tick played is
// confirmed, then plays behind the relay as above.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "online/device/own_keys.h"
#include "online/device/relay_bounds.h"
#include "online/device/room_status.h"
#include "pc/input/live_steps.h"
#include "pc/input/stepped_input.h"
#include "pc/realtime/realtime_machine.h"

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

// The figures of running ahead, as a device says them at its end.
std::string AheadFiguresText(uint64_t rollbacks, uint64_t ticks_run_again, uint64_t most_ahead, uint64_t ticks);

class LiveFeed : public LiveSteps {
 public:
  static constexpr uint64_t kFirstJitterTicks = 0;
  static constexpr uint64_t kMaxJitterTicks = 9;
  // A bundle this late grows the buffer; a later one (a lost packet sent
  // again) would stall a buffer of any size the players would bear.
  static constexpr uint64_t kGrowForStallTicks = 2;
  static constexpr uint64_t kShrinkAfterTicks = 36;  // two seconds
  // The arrivals the link's lateness is the smallest of.
  static constexpr size_t kWindowTicks = 36;
  // Lateness this small is the scheduling of the relay, the link and this
  // device on a busy machine, not jitter: half a tick.
  static constexpr int64_t kLateSlackNs = 27000000;
  // A program that has waited for keys alone this long is sent ticks with
  // keys and one in five seconds only.
  static constexpr int64_t kQuietAfterNs = 1000000000;

  // The most ticks played ahead of the last the relay confirmed: the device
  // waits for the relay beyond it.
  static constexpr uint64_t kMostAheadTicks = 18;
  // A key sent this much before its tick's bundle leaves the relay makes it,
  // over the round trip: the slack for the link's and machines' jitter.
  static constexpr int64_t kLeadSlackNs = 10000000;

  // seat: 1 to 4, or 0 watching; start_count: the relay's start.
  LiveFeed(uint32_t start_count, int seat, DeviceLink& link);

  // The steps the room confirmed are told to `recorder` (if given) as
  // they are played, or running ahead, once the relay confirms them.
  void RecordTo(StepRecorder* recorder) { recorder_ = recorder; }
  // Running ahead in games (off unless asked; a seat only). Before the run.
  void RunAhead(bool on) { run_ahead_ = on && seat_ > 0; }
  bool RunsAhead() const { return run_ahead_; }
  // Playing a game ahead of the relay now.
  bool Ahead() const { return ahead_; }
  // At every idle point of the run and after each sleep there, on the
  // machine's stack: the tick's end saved, the relay's bundles checked
  // against what was played, and a moment put back and run on from.
  void AtIdlePoint(RealTimeMachine& machine);
  // The connection was made anew: keys it did not answer are the relay's
  // now, in the log it sends again.
  void ConnectionMadeAgain() { own_keys_.ForgetUnanswered(); }

  // The screen memory hashed, and for the host read for the game's seats,
  // at the idle point after each tick; none until it is given.
  void WatchScreen(const uint8_t* screen_memory);

  // One message of the relay (at now_ns on the steady clock), or the
  // connection's loss.
  void Receive(const std::string& message, int64_t now_ns = 0);
  void ConnectionLost(const std::string& why);

  // LiveSteps, on the program's thread.
  uint32_t StartCount() const override { return start_count_; }
  void KeyTyped(std::string_view bytes) override;
  IdleStep Take(const LiveMoment& moment) override;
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
  // Running ahead: moments put back, ticks run again, the most ticks ahead.
  uint64_t Rollbacks() const { return rollbacks_; }
  uint64_t TicksRunAgain() const { return ticks_run_again_; }
  uint64_t MostTicksAhead() const { return most_ahead_; }

 private:
  // The end of a tick played behind the relay: its hash and the host's seats.
  void AfterTicks();
  // The bundles that came since the last look, stamped with `now_ns`: the
  // link's lateness, and the buffer grown or shrunk.
  void NoteArrivals(int64_t now_ns);
  void NoteLateness(int64_t late_ns, uint64_t bundles);
  // When tick T is due, on the steady clock.
  int64_t DueNs(uint64_t tick) const;
  // The last tick from `next` on that is in and due at now_ns, up to the
  // first with keys: those played in one step by a program that waits.
  uint64_t LastDueTick(uint64_t next, int64_t now_ns) const;
  IdleStep Play(uint64_t ticks);
  void Misbehaved(const std::string& what);
  // The ticks this device asks the relay for, as its program waits or not.
  void AskForPace(const LiveMoment& moment);
  // The hash and the host's seats sent for a tick the room has.
  void Report(uint64_t tick, uint64_t hash, const std::string& game);

  // Running ahead (live_feed_ahead.cpp).
  IdleStep TakeAhead(const LiveMoment& moment);
  IdleStep PlayAhead(uint64_t tick);
  // The keys of `tick`: its bundle's if it is in, else the own keys expected.
  std::vector<std::string> KeysOf(uint64_t tick) const;
  // When tick T is played ahead, on the steady clock.
  int64_t AheadDueNs(uint64_t tick) const;
  // The end of the tick played last: its hash and seats kept, its moment saved.
  void EndOfTick(RealTimeMachine& machine);
  // The ticks played that the bundles in confirm; a moment put back where
  // they differ.
  void CheckPlayed(RealTimeMachine& machine);
  // Puts back the moment after the last confirmed tick and runs to where
  // the run was, the settings file written in `write_through_tick` only.
  void RunAgain(RealTimeMachine& machine, uint64_t write_through_tick);
  void StartAhead(RealTimeMachine& machine);
  void SaveMoment(RealTimeMachine& machine);
  // At the run's end: the ticks played ahead and not yet checked that the
  // bundles confirm, recorded, the last as far as its keys were taken (a
  // program that ends in a tick ends before its idle point is checked).
  void RecordUncheckedTicks();
  // Writes are held while the program runs a tick the room may yet undo.
  bool TickMayBeUndone() const;
  void SendPing(int64_t now_ns);

  const uint32_t start_count_;
  const int seat_;
  DeviceLink& link_;
  const uint8_t* screen_ = nullptr;
  StepRecorder* recorder_ = nullptr;

  struct Bundle {
    uint64_t tick;
    std::string keys;  // each key's length in a byte, then its bytes
    std::vector<std::string> KeyList() const;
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
  uint64_t hashed_up_to_ = 0;         // the last tick whose hash was sent
  std::deque<std::string> keys_due_;  // of the tick played last
  size_t keys_of_tick_ = 0;           // its bundle's keys, taken or due
  bool after_tick_done_ = true;
  uint64_t stamped_tick_ = 0;         // the newest tick whose arrival is noted
  std::deque<int64_t> lateness_ns_;   // of the last arrivals, newest last
  int64_t link_lateness_ns_ = 0;      // the smallest of them
  uint64_t spare_ticks_ = 0;    // bundles in a tick early or more, in a row
  uint64_t jitter_ticks_ = kFirstJitterTicks;
  uint64_t largest_jitter_ticks_ = kFirstJitterTicks;  // told at the end
  bool pace_keyed_ = false;            // sent ticks with keys and one in five seconds
  int64_t waiting_since_ns_ = -1;      // the program waits for keys alone since
  bool ended_here_ = false;     // the run ended because the game stopped
  std::string reported_game_;   // the host's last `game` message

  // Running ahead.
  struct PlayedTick {
    std::vector<std::string> keys;  // as played
    uint64_t hash = 0;              // of the screen at its end
    std::string game;               // the host's seats then
    uint64_t held_writes = 0;       // settings writes held in it
  };
  bool run_ahead_ = false;
  bool ahead_ = false;          // ticks played may pass the relay's
  bool may_go_on_ = false;      // the tick played last ended in a game, saved
  uint64_t checked_ = 0;        // the ticks up to it were confirmed as played
  std::deque<PlayedTick> played_;  // ticks checked_ + 1 to played_ticks_
  // The moments at the ends of ticks checked_ to played_ticks_, and spares.
  std::deque<RealTimeMachine::State> moments_;
  std::vector<RealTimeMachine::State> spare_moments_;
  uint64_t run_again_to_ = 0;   // while running again: the tick to run to
  uint64_t held_writes_seen_ = 0;
  uint64_t written_through_tick_ = 0;
  OwnKeys own_keys_;
  RoundTrip round_trip_;
  uint64_t rollbacks_ = 0;
  uint64_t ticks_run_again_ = 0;
  uint64_t most_ahead_ = 0;
};
