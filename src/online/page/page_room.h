// A page's connection to its game room, free of the socket itself: the
// welcome waited for, then every message of the relay handed to the live
// feed, the feed's messages sent while the socket is open, and the words
// the page shows beside the picture (the seat, the seats' holders, the
// jitter buffer).
#pragma once

#include <string>
#include <string_view>

#include "online/device/live_feed.h"
#include "online/device/room_status.h"
#include "online/device/room_welcome.h"
#include "online/protocol/net_messages.h"

class PageRoom : public DeviceLink {
 public:
  // Where the room's messages are written: the page's WebSocket.
  class Socket {
   public:
    virtual ~Socket() = default;
    virtual void SendText(const std::string& text) = 0;
  };

  explicit PageRoom(Socket& socket) : socket_(socket) {}

  // From the socket: a text message, or its close with the reason.
  void Received(std::string_view text);
  void Closed(const std::string& why);

  bool Welcomed() const { return welcome_.Welcomed(); }
  bool Gone() const { return welcome_.Gone(); }
  // Why the room was lost or refused.
  const std::string& GoneWhy() const { return welcome_.GoneWhy(); }
  const RelayMessage& Welcome() const { return welcome_.Welcome(); }

  // From here on the relay's messages go to `feed`, those that came after
  // the welcome first.
  void Deliver(LiveFeed& feed);

  // DeviceLink: dropped once the room is gone.
  void Send(const std::string& message) override;

 private:
  Socket& socket_;
  RoomWelcome welcome_;
};
