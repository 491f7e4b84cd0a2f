// The room's sign beside the program's picture: where others join (the
// room's address, the browser's link), the seat this device holds and who
// holds the others. The terminal and the window show its lines.
#pragma once

#include <string>
#include <vector>

#include "online/device/room_status.h"

// Where a room is reached, best first.
struct RoomLinks {
  bool hosted = false;                  // the room is this device's own
  std::vector<std::string> addresses;   // ws://HOST:PORT/CODE, the first the one to share
  std::vector<std::string> page_links;  // a browser's link for each address; empty without a page
};

// The sign's lines, each whole (a front end wraps what does not fit). On
// the host's device: "Join: ws://...", "Page: http://...", the other
// addresses, then the seats; on a joined one: "Seat 2 of the room at
// ws://..." and the seats.
std::vector<std::string> RoomPanelLines(const RoomState& room, const RoomLinks& links);

// What the QR code beside the sign carries: the first browser link on the
// host's device; empty for none.
std::string RoomPanelQrText(const RoomLinks& links);
