// The seat, the seats' holders and the jitter buffer, as the page's line
// and as the window's title.
#include "online/device/room_status.h"

#include "online/device/live_feed.h"
#include "pc/clock/bios_clock.h"
#include "pc/text/shown_text.h"

namespace {

std::string TicksText(uint64_t ticks) { return std::to_string(ticks) + (ticks == 1 ? " tick" : " ticks"); }

}  // namespace

std::string SeatHoldersText(const std::vector<std::string>& holders) {
  std::string text;
  for (size_t seat = 0; seat < holders.size(); ++seat) {
    if (seat > 0) text += ", ";
    text += std::to_string(seat + 1) + " " + (holders[seat].empty() ? "free" : ShownText(holders[seat]));
  }
  return text;
}

std::string RoomStatusText(const LiveFeed& feed) {
  const std::string stopped = feed.StopReason();
  if (!stopped.empty()) return "The game stopped: " + ShownText(stopped) + ".";
  std::string text = feed.Seat() == 0 ? "Watching the room." : "Seat " + std::to_string(feed.Seat()) + ".";
  const std::vector<std::string> holders = feed.Holders();
  if (!holders.empty()) text += " Seats: " + SeatHoldersText(holders) + ".";
  const uint64_t ticks = feed.JitterTicks();
  text += " Jitter buffer: " + std::to_string(ticks) + " ticks (" +
          std::to_string(static_cast<int>(static_cast<double>(ticks) * kTickMs + 0.5)) + " ms).";
  return text;
}

std::string RoomWindowTitle(const LiveFeed& feed) {
  std::string title = "Gurdo - ";
  title += feed.Seat() == 0 ? "watching" : "seat " + std::to_string(feed.Seat());
  title += " - buffer " + TicksText(feed.JitterTicks());
  // Only the host's device is told who holds each seat.
  if (feed.Seat() == 1) {
    const std::vector<std::string> holders = feed.Holders();
    if (!holders.empty()) title += " - seats " + SeatHoldersText(holders);
  }
  return title;
}
