// Room addresses read and written, and codes from getrandom.
#include "online/protocol/room_address.h"

#include <sys/random.h>

#include <charconv>
#include <cstdint>

// Checks room codes, reads and writes room addresses, and makes random codes and seat tokens.
// Parsing accepts an empty code but passes any other through the same check a caller can use
// alone. Both random makers draw their bytes from one helper and return an empty string when it
// fails, so callers must test for that. A relay's name is joined to a code with a dash and read
// back up to the first dash.
bool ValidRoomCode(const std::string& code) {
  if (code.size() < 4 || code.size() > 64) return false;
  for (const char c : code) {
    const bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!fits) return false;
  }
  return true;
}

bool ParseRoomAddress(const std::string& text, RoomAddress& address, std::string& error) {
  address = RoomAddress{};
  std::string rest;
  if (text.rfind("ws://", 0) == 0) {
    rest = text.substr(5);
  } else if (text.rfind("wss://", 0) == 0) {
    address.secure = true;
    rest = text.substr(6);
  } else {
    error = "a room's address begins with ws:// or wss://";
    return false;
  }
  const size_t slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  address.code = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  if (!address.code.empty() && !ValidRoomCode(address.code)) {
    error = "a room code is 4 to 64 letters, digits, - and _";
    return false;
  }
  size_t colon = authority.rfind(':');
  // A colon with a `]` after it lies inside an IPv6 address, not before a port: `[::1]` has no
  // port, while `[::1]:8000` splits at its last colon.
  if (colon != std::string::npos && authority.find(']', colon) != std::string::npos) colon = std::string::npos;
  address.host = authority.substr(0, colon);
  if (address.host.size() >= 2 && address.host.front() == '[' && address.host.back() == ']') {
    address.host = address.host.substr(1, address.host.size() - 2);
  }
  address.port = kDefaultRelayPort;
  if (colon != std::string::npos) {
    const std::string port = authority.substr(colon + 1);
    const auto [end, result] = std::from_chars(port.data(), port.data() + port.size(), address.port);
    // The number must use up the whole text, so `80x` fails, as does an empty port after a bare
    // colon; a value too large for int comes back as an error in `result`.
    if (port.empty() || result != std::errc{} || end != port.data() + port.size() || address.port < 1 ||
        address.port > 65535) {
      error = "the port is a number from 1 to 65535";
      return false;
    }
  }
  if (address.host.empty() || address.host.find_first_of("/?#@ ") != std::string::npos) {
    error = "the address names no host";
    return false;
  }
  return true;
}

std::string RoomAddressText(const RoomAddress& address) {
  // Only an IPv6 host holds a colon; the brackets keep its colons apart from the port's, and
  // ParseRoomAddress takes them off again.
  const bool ipv6 = address.host.find(':') != std::string::npos;
  return std::string(address.secure ? "wss://" : "ws://") + (ipv6 ? "[" + address.host + "]" : address.host) +
         ":" + std::to_string(address.port) + "/" + address.code;
}

namespace {

// The kernel generator's bytes; false if it gives none.
bool RandomBytes(uint8_t* bytes, size_t size) {
  size_t got = 0;
  // getrandom may give fewer bytes than asked, so each pass asks for the rest.
  while (got < size) {
    const ssize_t count = getrandom(bytes + got, size - got, 0);
    if (count <= 0) return false;
    got += static_cast<size_t>(count);
  }
  return true;
}

}  // namespace

std::string RandomSeatToken() {
  uint8_t bytes[16];
  if (!RandomBytes(bytes, sizeof bytes)) return std::string();
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (const uint8_t byte : bytes) {
    token += kDigits[byte >> 4];
    token += kDigits[byte & 15];
  }
  return token;
}

std::string RandomRoomCode() {
  uint8_t bytes[9];
  if (!RandomBytes(bytes, sizeof bytes)) return std::string();
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
  // 13 characters of 5 bits each from the first 65 bits.
  std::string code;
  uint64_t bits = 0;
  int bit_count = 0;
  size_t next = 0;
  while (code.size() < 13) {
    // The first byte gives 5 bits and leaves 3, the next makes 11, and so on; 13 characters need
    // 65 bits, so the ninth byte is read and 7 of its bits go unused. Bits already used stay
    // higher up in `bits` and are masked off by 31.
    if (bit_count < 5) {
      bits = (bits << 8) | bytes[next++];
      bit_count += 8;
    }
    code += kAlphabet[(bits >> (bit_count - 5)) & 31];
    bit_count -= 5;
  }
  return code;
}

bool ValidRelayName(const std::string& name) {
  if (name.empty() || name.size() > 16) return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

std::string CodeOfRelay(const std::string& relay, const std::string& code) {
  return relay.empty() ? code : relay + "-" + code;
}

std::string NewRoomCode(const std::string& relay) {
  const std::string code = RandomRoomCode();
  // Without this test a failed draw would return the relay's name and a dash, which is not empty.
  return code.empty() ? code : CodeOfRelay(relay, code);
}

std::string RelayOfCode(const std::string& code) {
  const size_t dash = code.find('-');
  return dash == std::string::npos ? std::string() : code.substr(0, dash);
}
