// The welcome first, then the feed; the room's state in a line of words.
#include "machine/browser/page_room.h"

#include "machine/text/shown_text.h"

namespace {

// The BIOS tick, about 54.9 ms.
constexpr double kTickMs = 65536.0 * 1000.0 / 1193182.0;

}  // namespace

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

void PageRoom::Closed(const std::string& why) {
  if (gone_) return;
  gone_ = true;
  gone_why_ = welcomed_ ? "the connection to the relay was lost"
                        : "the relay refused the room or cannot be reached";
  if (!why.empty()) gone_why_ += " (" + why + ")";
  if (feed_ != nullptr) feed_->ConnectionLost(gone_why_);
}

void PageRoom::Deliver(LiveFeed& feed) {
  feed_ = &feed;
  for (const std::string& message : early_) feed.Receive(message);
  early_.clear();
  if (gone_) feed.ConnectionLost(gone_why_);
}

void PageRoom::Send(const std::string& message) {
  if (!gone_) socket_.SendText(message);
}

std::string RoomStatusText(const LiveFeed& feed) {
  const std::string stopped = feed.StopReason();
  if (!stopped.empty()) return "The game stopped: " + ShownText(stopped) + ".";
  std::string text = feed.Seat() == 0 ? "Watching the room." : "Seat " + std::to_string(feed.Seat()) + ".";
  const std::vector<std::string> holders = feed.Holders();
  if (!holders.empty()) {
    text += " Seats:";
    for (size_t seat = 0; seat < holders.size(); ++seat) {
      text += " " + std::to_string(seat + 1) + " " + (holders[seat].empty() ? "free" : ShownText(holders[seat])) +
              (seat + 1 < holders.size() ? "," : ".");
    }
  }
  const uint64_t ticks = feed.JitterTicks();
  text += " Jitter buffer: " + std::to_string(ticks) + " ticks (" +
          std::to_string(static_cast<int>(static_cast<double>(ticks) * kTickMs + 0.5)) + " ms).";
  return text;
}
