// The room's sign in words: the host's links and seats, or a joined
// device's seat and room.
#include "online/device/room_panel.h"

#include "pc/text/shown_text.h"

namespace {

// The host of ws://HOST:PORT/CODE, for the line of other addresses.
std::string HostOf(const std::string& address) {
  const size_t start = address.find("://");
  if (start == std::string::npos) return address;
  const size_t from = start + 3;
  const size_t end = address.rfind(':');
  return end != std::string::npos && end > from ? address.substr(from, end - from) : address.substr(from);
}

}  // namespace

std::vector<std::string> RoomPanelLines(const RoomState& room, const RoomLinks& links) {
  std::vector<std::string> lines;
  // With no address this stays empty, and the lines below leave out the part that would name it.
  const std::string room_address = links.addresses.empty() ? std::string() : ShownText(links.addresses[0]);
  if (links.hosted) {
    if (!room_address.empty()) lines.push_back("Join: " + room_address);
    if (!links.page_links.empty()) lines.push_back("Page: " + ShownText(links.page_links[0]));
    if (links.addresses.size() > 1) {
      std::string also = "Also at:";
      // The first address is in the Join line already, so the list starts at the second: a space
      // before it and a comma before each later one, as in `Also at: a, b`.
      for (size_t i = 1; i < links.addresses.size(); ++i) also += (i > 1 ? ", " : " ") + ShownText(HostOf(links.addresses[i]));
      lines.push_back(also);
    }
  } else {
    std::string where = room_address.empty() ? "" : " of the room at " + room_address;
    lines.push_back(room.seat == 0 ? "Watching the room" + (room_address.empty() ? "" : " at " + room_address)
                                   : "Seat " + std::to_string(room.seat) + where);
  }
  if (!room.holders.empty()) lines.push_back("Seats: " + SeatHoldersText(room.holders));
  if (!room.stop_reason.empty()) lines.push_back("The game stopped: " + ShownText(room.stop_reason));
  return lines;
}

std::string RoomPanelQrText(const RoomLinks& links) {
  // The link goes out as it is, without the ShownText the sign's lines use, so the code carries
  // its exact bytes.
  return links.hosted && !links.page_links.empty() ? links.page_links[0] : std::string();
}
