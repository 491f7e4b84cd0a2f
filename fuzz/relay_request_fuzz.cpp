// The relay's checks at its door on any request: a path names a room only
// by a valid code (or /new), a site file only by its exact name, and an
// Origin is let in only when it names one of the served names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "online/lws/request_check.h"
#include "online/lws/site_files.h"
#include "online/protocol/room_address.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

// The input is a path and an Origin, split at the first newline.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t newline = text.find('\n');
  const std::string path = text.substr(0, newline);
  const std::string origin = newline == std::string::npos ? std::string() : text.substr(newline + 1);

  const RoomRequest room = RoomForPath(path, true);
  if (room.kind == RoomRequest::kCode) Require(ValidRoomCode(room.code) && path == "/" + room.code);
  if (room.kind == RoomRequest::kNewRoom) Require(path == "/new");
  const SiteFile* file = SiteFileForPath(path);
  if (file != nullptr) Require(path == "/" || path == "/" + std::string(file->name));

  const std::vector<std::string> names = {"play.example", "127.0.0.1", "proxy.example:443"};
  HeaderValue header{true, origin.size() > kMaxHeaderBytes, origin};
  if (OriginAllowed(header, names, 7681)) {
    Require(!header.cut);
    const OriginPlace place = OriginOf(origin);
    Require((place.host == "play.example" || place.host == "127.0.0.1") ? place.port == 7681
                                                                         : place.host == "proxy.example" &&
                                                                               place.port == 443);
  }
  Require(OriginAllowed(HeaderValue{}, names, 7681));
  return 0;
}
