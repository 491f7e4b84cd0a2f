// The welcome first, then the feed.
#include "machine/browser/page_room.h"

// Until the welcome has come, every other message is dropped. After it, messages wait in early_
// until Deliver names a feed, then go straight there.
void PageRoom::Received(std::string_view text) {
  if (gone_) return;
  const std::string message(text);
  if (!welcomed_) {
    RelayMessage parsed;
    std::string error;
    if (ParseRelayMessage(message, parsed, error) && parsed.kind == RelayMessage::kWelcome) {
      welcome_ = parsed;
      welcomed_ = true;
    }
    return;
  }
  if (feed_ == nullptr) {
    early_.push_back(message);
    return;
  }
  feed_->Receive(message);
}

// Only the first close counts. Its reason is kept, so a feed that is delivered later still hears
// of the loss.
void PageRoom::Closed(const std::string& why) {
  if (gone_) return;
  gone_ = true;
  gone_why_ = welcomed_ ? "the connection to the relay was lost"
                        : "the relay refused the room or cannot be reached";
  if (!why.empty()) gone_why_ += " (" + why + ")";
  if (feed_ != nullptr) feed_->ConnectionLost(gone_why_);
}

// Waiting messages go first, in the order they came, and the loss last. The feed is kept by
// address and must outlive its use here.
void PageRoom::Deliver(LiveFeed& feed) {
  feed_ = &feed;
  for (const std::string& message : early_) feed.Receive(message);
  early_.clear();
  if (gone_) feed.ConnectionLost(gone_why_);
}

void PageRoom::Send(const std::string& message) {
  if (!gone_) socket_.SendText(message);
}
