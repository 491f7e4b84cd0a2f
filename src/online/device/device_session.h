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
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "online/device/live_feed.h"
#include "online/device/relay_socket.h"
#include "online/device/room_status.h"
#include "online/protocol/net_messages.h"
#include "online/protocol/room_address.h"
#include "pc/input/live_steps.h"
#include "pc/input/stepped_input.h"

class DeviceSession : public LiveSteps, private DeviceLink {
 public:
  // How long the relay has to welcome a device.
  static constexpr int kWelcomeWaitMs = 10000;

  explicit DeviceSession(RelaySocket& socket) : socket_(socket) {}
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  // The room's address in `url`; false with the reason for what is not a
  // room's (a relay's address without a code too).
  static bool ReadAddress(const std::string& url, RoomAddress& address, std::string& error);

  // Connects and waits for the room's welcome; false with the reason when
  // the relay cannot be reached, refuses, does not answer or speaks another
  // version of the room's messages. The run's steps are told to `recorder`
  // if given.
  bool Join(const RoomAddress& address, StepRecorder* recorder, std::string& error);

  // After joining: the run's steps (the clock and keys of the room).
  SteppedInput* Input() { return input_ ? &*input_ : nullptr; }
  // The screen memory hashed and, on the host's device, read for the
  // game's seats after each tick.
  void WatchScreen(const uint8_t* screen_memory);

  // The seat held, 1 to 4, or 0 watching; -1 before joining.
  int Seat() const { return feed_ ? feed_->Seat() : -1; }
  // The connection's descriptor for the program's sleep (RelaySocket::WaitFd).
  pollfd WaitFd() const { return socket_.WaitFd(); }
  // The room's words: beside the page's picture, and in a window's title.
  std::string StatusText() const;
  std::string WindowTitle() const;

  // LiveSteps, on the program's thread; Take first hands the feed what
  // came in.
  uint32_t StartCount() const override;
  void KeyTyped(std::string_view bytes) override;
  IdleStep Take(const LiveMoment& moment) override;
  int End(int exit_code) override;

 private:
  // DeviceLink: the feed's messages go to the socket.
  void Send(const std::string& message) override { socket_.Send(message); }
  // Before the welcome: the welcome looked for (what comes before it is
  // not the room's). True once welcomed or ended; the lines after the
  // welcome are left in `incoming`.
  bool LookForWelcome(RelaySocket::Incoming& incoming);
  // What came in, handed to the feed in order.
  void Hand(RelaySocket::Incoming incoming);
  // Why the connection ended, as the device says it.
  std::string EndText(const RelaySocket::Incoming& incoming) const;

  RelaySocket& socket_;
  std::optional<RelayMessage> welcome_;
  std::optional<LiveFeed> feed_;
  std::optional<SteppedInput> input_;
  bool ended_ = false;  // the feed was told of the end
};

// The seat a device's pads play: its seat of the room, or -1 (every pad its
// own seat) for a device that is in no room.
inline int PadSeatOf(const DeviceSession* room) { return room != nullptr ? room->Seat() : -1; }

