// The seat, the seats' holders and the jitter buffer, as the page's line
// and as the window's title.
#include "online/device/room_status.h"

#include "pc/clock/bios_clock.h"
#include "pc/text/shown_text.h"

namespace {

std::string TicksText(uint64_t ticks) { return std::to_string(ticks) + (ticks == 1 ? " tick" : " ticks"); }

}  // namespace

std::string SeatHoldersText(const std::vector<std::string>& holders, const std::vector<bool>& away) {
  std::string text;
  for (size_t seat = 0; seat < holders.size(); ++seat) {
    if (seat > 0) text += ", ";
    const bool gone = seat < away.size() && away[seat];
    text += std::to_string(seat + 1) + " " + (holders[seat].empty() ? (gone ? "away" : "free") : ShownText(holders[seat]));
    if (gone && !holders[seat].empty()) text += " away";
  }
  return text;
}

std::string RoomStatusText(const RoomState& room) {
  // The feed has quoted the relay's words in it already.
  if (!room.stop_reason.empty()) return "The game stopped: " + room.stop_reason + ".";
  std::string text = room.seat == 0 ? "Watching the room." : "Seat " + std::to_string(room.seat) + ".";
  if (room.rejoining) text += " Connecting to the room again.";
  if (!room.holders.empty()) text += " Seats: " + SeatHoldersText(room.holders, room.away) + ".";
  const uint64_t ticks = room.jitter_ticks;
  text += " Jitter buffer: " + std::to_string(ticks) + " ticks (" +
          std::to_string(static_cast<int>(static_cast<double>(ticks) * kTickMs + 0.5)) + " ms).";
  return text;
}

std::string RoomWindowTitle(const RoomState& room) {
  std::string title = "Gurdo - ";
  title += room.seat == 0 ? "watching" : "seat " + std::to_string(room.seat);
  title += " - buffer " + TicksText(room.jitter_ticks);
  if (room.rejoining) title += " - connecting again";
  // Only the host's device is told who holds each seat.
  if (room.seat == 1 && !room.holders.empty()) title += " - seats " + SeatHoldersText(room.holders, room.away);
  return title;
}
