// The Origin's host taken apart by its scheme and port, compared with the
// served names without regard to case; a room's path read by its code.
#include "online/lws/request_check.h"

#include "online/protocol/room_address.h"

namespace {

// Only the ASCII letters change, whatever the locale; other bytes pass through as they are.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A colon or bracket is no host character, so a bracketed IPv6 address is refused.
bool HostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A port of 1 to 65535 in decimal; 0 for anything else.
int PortNumber(std::string_view text) {
  // Five digits at most keep the sum within an int: 99999 is the largest it can reach, and the
  // last check refuses that.
  if (text.empty() || text.size() > 5) return 0;
  int port = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    port = port * 10 + (c - '0');
  }
  return port <= 65535 ? port : 0;
}

}  // namespace

OriginPlace OriginOf(std::string_view origin) {
  OriginPlace place;
  std::string_view rest;
  int port = 0;
  if (origin.substr(0, 7) == "http://") {
    rest = origin.substr(7);
    port = 80;
  } else if (origin.substr(0, 8) == "https://") {
    rest = origin.substr(8);
    port = 443;
  } else {
    return place;
  }
  const size_t colon = rest.find(':');
  // Without a colon substr takes all of rest. A path or user name brings in a '/' or '@', which
  // HostChar refuses.
  const std::string_view host = rest.substr(0, colon);
  if (host.empty() || host.size() > 253) return place;
  for (const char c : host) {
    if (!HostChar(c)) return place;
  }
  if (colon != std::string_view::npos) port = PortNumber(rest.substr(colon + 1));
  // The host is filled in only past this check, since OriginAllowed takes an empty host to mean a
  // malformed Origin. A colon with nothing after it ends here too.
  if (port == 0) return place;
  place.host = Lower(host);
  place.port = port;
  return place;
}

bool OriginAllowed(const HeaderValue& origin, const std::vector<std::string>& served_names, int relay_port) {
  if (!origin.present) return true;
  if (origin.cut) return false;
  const OriginPlace place = OriginOf(origin.text);
  if (place.host.empty()) return false;
  for (const std::string& name : served_names) {
    const size_t colon = name.find(':');
    // A served "host:443" matches an https Origin of that host without a port. A served name with
    // a malformed port gets 0, which no well-formed Origin has.
    const int port = colon == std::string::npos ? relay_port : PortNumber(std::string_view(name).substr(colon + 1));
    if (Lower(name.substr(0, colon)) == place.host && port == place.port) return true;
  }
  return false;
}

RoomRequest RoomForPath(std::string_view path, bool rooms_on_demand) {
  RoomRequest request;
  if (path.empty() || path[0] != '/') return request;
  const std::string code(path.substr(1));
  // Without rooms on demand, "new" is judged by ValidRoomCode like any other code.
  if (rooms_on_demand && code == "new") {
    request.kind = RoomRequest::kNewRoom;
  } else if (ValidRoomCode(code)) {
    request.kind = RoomRequest::kCode;
    request.code = code;
  }
  return request;
}
