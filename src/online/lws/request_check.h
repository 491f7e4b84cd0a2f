// The relay's checks of a request at its door, free of sockets: whether a
// page's Origin is one of the names the relay serves, and which room a
// WebSocket's path asks for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A request header as read: absent, whole, or longer than the relay reads.
struct HeaderValue {
  bool present = false;
  bool cut = false;
  std::string text;
};

// Headers longer than this are not read, and refuse their request.
inline constexpr size_t kMaxHeaderBytes = 1024;

// The host and port an Origin names (`http://HOST[:PORT]` or
// `https://...`, the port by its scheme when not given), the host in
// lower case; an empty host when it is not of that form.
struct OriginPlace {
  std::string host;
  int port = 0;
};
OriginPlace OriginOf(std::string_view origin);

// A program sends no Origin and is let in; a page only from one of the
// served names (host names or addresses, any case), each as `HOST` on the
// relay's own port or `HOST:PORT` on that port (a proxy's); a cut or
// malformed Origin never.
bool OriginAllowed(const HeaderValue& origin, const std::vector<std::string>& served_names, int relay_port);

struct RoomRequest {
  enum Kind { kNone, kNewRoom, kCode };
  Kind kind = kNone;
  std::string code;
};

// The room a WebSocket's path asks for: /new for a new room (when the
// relay makes them), /CODE for a room by its code; kNone for any other.
RoomRequest RoomForPath(std::string_view path, bool rooms_on_demand);
