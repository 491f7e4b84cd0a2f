// A room's address, ws://HOST:PORT/CODE (or wss://), and its code: random,
// of at least 40 bits, or named (for scripted set-ups and tests); behind a
// proxy, a code begins with its relay's name, which the proxy routes by.
#pragma once

#include <string>

struct RoomAddress {
  bool secure = false;  // wss
  std::string host;
  int port = 0;
  std::string code;
};

// The default port of a relay.
inline constexpr int kDefaultRelayPort = 7681;

// False, with the reason, for what is not such an address. The code may
// be empty (a relay's address alone).
bool ParseRoomAddress(const std::string& text, RoomAddress& address, std::string& error);
std::string RoomAddressText(const RoomAddress& address);

// A room code is 4 to 64 letters, digits, `-` and `_`.
bool ValidRoomCode(const std::string& code);
// A new code of 65 random bits (13 characters of base 32) from the kernel's
// generator; empty if it gives none.
std::string RandomRoomCode();

// A relay's name, given when several stand behind one proxy: 1 to 16
// lower-case letters and digits.
bool ValidRelayName(const std::string& name);
// The code of a room of the relay named `relay` (none: empty): NAME-CODE.
// A random code has no `-`, so the proxy reads the name up to the first.
std::string CodeOfRelay(const std::string& relay, const std::string& code);
// A new random code of the named relay's (of none: as RandomRoomCode);
// empty if the kernel gives no random bits.
std::string NewRoomCode(const std::string& relay);
// The relay a code names: what comes before its first `-`; empty if none.
std::string RelayOfCode(const std::string& code);
// A seat's token of 128 random bits (32 hexadecimal digits) from the same
// generator; empty if it gives none.
std::string RandomSeatToken();
