// A device's side of its room's messages, free of the socket and of
// threads: the welcome waited for (anything before it is dropped), the
// messages after it held until the live feed takes them, and the end of the
// connection kept with its reason. The page and the terminal's client each
// hand the messages on in their own way.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "online/device/live_feed.h"
#include "online/protocol/net_messages.h"

class RoomWelcome {
 public:
  // A message of the relay; true when it is for the feed now (Feed()).
  bool Take(const std::string& message);

  // The feed from here on; the messages held for it, in order.
  std::deque<std::string> Deliver(LiveFeed& feed);

  // The connection ended; false when it had already.
  bool Lose(const std::string& why);

  // Why it ended, as a device says it: lost once welcomed, else `refused`.
  std::string LostReason(std::string_view refused) const;

  bool Welcomed() const { return welcomed_; }
  bool Gone() const { return gone_; }
  const std::string& GoneWhy() const { return gone_why_; }
  const RelayMessage& Welcome() const { return welcome_; }
  LiveFeed* Feed() const { return feed_; }

 private:
  bool welcomed_ = false;
  bool gone_ = false;
  std::string gone_why_;
  RelayMessage welcome_;
  LiveFeed* feed_ = nullptr;
  std::deque<std::string> early_;  // after the welcome, before Deliver
};
