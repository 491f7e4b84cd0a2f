// One device of a game room, the same in the terminal, the window and the
// page: the room's address read, the room joined through a socket (the
// welcome waited for, its protocol version checked), then the room's
// bundles played as the run's live steps behind the live feed.
//
// One thread: the socket queues the relay's lines as they come (serviced
// when it is looked at, in a terminal or a window, its descriptor watched
// in the program's sleep; in the page's callbacks there). The session
// takes them at the program's idle points and hands them to the feed in
// the order they came, the end of the connection last, so a late joiner's
// history is never passed by the ticks that came after it.
//
// The settings: the host's device names its own settings file's record
// to the room; every other device runs its program on the room's record,
// sent with its welcome, and never on its own file.
//
// The seat: its token, from the welcome, is kept (SeatKeeper) and given
// back (`back`) when the program joins the same room again, which takes the
// seat back. A connection lost while the room plays is made again by
// itself, more slowly each time, while the relay keeps the seat; the feed
// catches up from the log sent with the new welcome. Told `again` (its
// screen differed from the host's), the device ends its run and starts
// the program again, as its front end does that.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "online/device/live_feed.h"
#include "online/device/relay_socket.h"
#include "online/device/room_panel.h"
#include "online/device/room_status.h"
#include "online/device/seat_keeper.h"
#include "online/protocol/net_messages.h"
#include "online/protocol/room_address.h"
#include "pc/input/live_steps.h"
#include "pc/input/stepped_input.h"
#include "pc/realtime/moment_rewinder.h"

class DeviceSession : public LiveSteps, public MomentRewinder, private DeviceLink {
 public:
  // How long the relay has to welcome a device.
  static constexpr int kWelcomeWaitMs = 10000;
  // A lost connection is tried again after so long, twice as long each
  // time up to the most, while the relay keeps the seat.
  static constexpr int kFirstRejoinWaitMs = 250;
  static constexpr int kMostRejoinWaitMs = 4000;
  // ... for so long at most: a relay that is gone keeps nobody waiting
  // long. A program started again, or a page loaded again, takes the seat
  // back for as long as the relay keeps it (kSeatKeptSeconds).
  static constexpr int kRejoinForSeconds = 20;

  // `seats`, if given, keeps the seat's token between runs.
  explicit DeviceSession(RelaySocket& socket, SeatKeeper* seats = nullptr) : socket_(socket), seats_(seats) {}
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  // The room's address in `url`; false with the reason for what is not a
  // room's (a relay's address without a code too).
  static bool ReadAddress(const std::string& url, RoomAddress& address, std::string& error);

  // Connects and waits for the room's welcome; false with the reason when
  // the relay cannot be reached, refuses, does not answer or speaks another
  // version of the room's messages. `own_settings` is this device's
  // settings file's record (nullopt: none), the room's when it is the host.
  // The run's steps, from the room's settings on, are told to `recorder`
  // if given.
  bool Join(const RoomAddress& address, const std::optional<std::string>& own_settings, StepRecorder* recorder,
            std::string& error);

  // After joining: the settings record the program runs on (the host's),
  // and whether it is this device's own file's (on the host's device).
  const std::optional<std::string>& RoomSettings() const { return settings_; }
  bool OwnSettings() const { return Seat() == 1; }

  // After joining: the run's steps (the clock and keys of the room).
  SteppedInput* Input() { return input_ ? &*input_ : nullptr; }
  // Whether the device runs ahead of the relay in games: asked for before
  // joining (a seat only).
  void AskToRunAhead(bool ask) { run_ahead_asked_ = ask; }
  bool RunsAhead() const { return feed_ && feed_->RunsAhead(); }
  // MomentRewinder: what came in handed to the feed, which may go back.
  void AtIdlePoint(RealTimeMachine& machine) override;
  // The screen memory hashed and, on the host's device, read for the
  // game's seats after each tick.
  void WatchScreen(const uint8_t* screen_memory);

  // How the program starts again when the relay asks (the run's end calls
  // it; a terminal's program runs itself anew, the page loads itself again).
  void OnStartAgain(void (*start_again)()) { start_again_ = start_again; }

  // The seat held, 1 to 4, or 0 watching; -1 before joining.
  int Seat() const { return feed_ ? feed_->Seat() : -1; }
  // The connection's descriptor for the program's sleep (RelaySocket::WaitFd).
  pollfd WaitFd() const { return socket_.WaitFd(); }
  // The room's words: beside the page's picture, and in a window's title.
  std::string StatusText() const;
  std::string WindowTitle() const;
  // Where the room is reached, as the device shows it beside its picture.
  void SetLinks(RoomLinks links) { links_ = std::move(links); }
  const RoomLinks& Links() const { return links_; }
  // The room's sign: its lines beside the picture (none before joining).
  std::vector<std::string> PanelLines() const;

  // LiveSteps, on the program's thread; Take first hands the feed what
  // came in.
  uint32_t StartCount() const override;
  void KeyTyped(std::string_view bytes) override;
  IdleStep Take(const LiveMoment& moment) override;
  int End(int exit_code) override;

 private:
  // DeviceLink: the feed's messages go to the socket.
  void Send(const std::string& message) override { socket_.Send(message); }
  using Clock = std::chrono::steady_clock;
  // Before a welcome: the welcome looked for (what comes before it is not
  // the room's). True once welcomed or ended; the lines after the welcome
  // are left in `incoming`.
  static bool LookForWelcome(RelaySocket::Incoming& incoming, std::optional<RelayMessage>& welcome);
  // Waits for a welcome until `give_up`; false with the reason.
  bool WaitForWelcome(Clock::time_point give_up, RelaySocket::Incoming& incoming, std::string& error);
  // What came in, handed to the feed in order; a lost connection is made
  // again where the seat can be taken back.
  void Hand(RelaySocket::Incoming incoming);
  // The relay's lines and the connection's state, looked at.
  void LookAtSocket();
  // Making the connection again, a step at each idle point.
  void Rejoin();
  void RejoinLater();
  void Lost(const std::string& why);
  // Why the connection ended, as the device says it.
  std::string EndText(const RelaySocket::Incoming& incoming) const;
  RoomState State() const;

  RelaySocket& socket_;
  SeatKeeper* seats_;
  void (*start_again_)() = nullptr;
  std::string room_;  // the room's address, as its seat's token is kept
  RoomAddress address_;
  std::optional<RelayMessage> welcome_;
  std::optional<std::string> settings_;  // the room's record
  std::optional<LiveFeed> feed_;
  std::optional<SteppedInput> input_;
  // The connection: open, being made again, or ended (the feed told).
  enum class Link { kOpen, kRejoining, kEnded };
  Link link_ = Link::kOpen;
  bool asked_again_ = false;  // the relay asked the program to start again
  bool run_ahead_asked_ = false;
  bool looked_at_idle_point_ = false;  // the socket looked at since the last step
  // Making it again: the next try, the last, the wait, and how far it got.
  Clock::time_point next_try_{};
  Clock::time_point give_up_{};
  int wait_ms_ = kFirstRejoinWaitMs;
  bool trying_ = false;  // a connection opened, its welcome not in yet
  RelaySocket::Incoming rejoin_lines_;  // what the new connection brought so far
  std::optional<RelayMessage> rejoin_welcome_;
  bool back_sent_ = false;  // the token sent, the seat's welcome awaited
  RoomLinks links_;
};

// The seat a device's pads play: its seat of the room, or -1 (every pad its
// own seat) for a device that is in no room.
inline int PadSeatOf(const DeviceSession* room) { return room != nullptr ? room->Seat() : -1; }

