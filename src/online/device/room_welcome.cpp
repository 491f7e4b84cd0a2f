// The welcome first, then the feed.
#include "online/device/room_welcome.h"

bool RoomWelcome::Take(const std::string& message) {
  if (gone_) return false;
  if (!welcomed_) {
    RelayMessage parsed;
    std::string error;
    if (ParseRelayMessage(message, parsed, error) && parsed.kind == RelayMessage::kWelcome) {
      welcome_ = parsed;
      welcomed_ = true;
    }
    // False for the welcome too: it is kept for Welcome() and not meant for the feed.
    return false;
  }
  if (feed_ == nullptr) {
    early_.push_back(message);
    return false;
  }
  return true;
}

std::deque<std::string> RoomWelcome::Deliver(LiveFeed& feed) {
  // From here Take answers true, so the caller has to hand the feed the returned messages before
  // any newer one to keep their order.
  feed_ = &feed;
  std::deque<std::string> early;
  early.swap(early_);
  return early;
}

bool RoomWelcome::Lose(const std::string& why) {
  if (gone_) return false;
  gone_ = true;
  gone_why_ = why;
  return true;
}

std::string RoomWelcome::LostReason(std::string_view refused) const {
  return welcomed_ ? "the connection to the relay was lost" : std::string(refused);
}
