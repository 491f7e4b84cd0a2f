// A room's address, ws://HOST:PORT/CODE (or wss://), and its code: random,
// of at least 40 bits, or named (for scripted set-ups and tests).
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
// A seat's token of 128 random bits (32 hexadecimal digits) from the same
// generator; empty if it gives none.
std::string RandomSeatToken();
