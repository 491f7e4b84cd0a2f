// What every key decoder of the machines must give: PC key bytes, a
// character byte other than 0, or 0 and the scan code of a PC key; and a
// UTF-8 decoder of its own for the reference of typed characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

inline void Require(bool condition) {
  if (!condition) std::abort();
}

// The scan codes of the PC keys the front ends give: back-tab, F1-F10,
// Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del.
inline bool IsPcScanCode(uint8_t code) {
  return code == 15 || (code >= 59 && code <= 68) || code == 71 || code == 72 || code == 73 ||
         code == 75 || code == 77 || (code >= 79 && code <= 83);
}

inline void RequirePcKeyBytes(const uint8_t* bytes, int count) {
  Require(count >= 0 && count <= 2);
  if (count == 1) Require(bytes[0] != 0);
  if (count == 2) Require(bytes[0] == 0 && IsPcScanCode(bytes[1]));
}

// The next well-formed UTF-8 character of text from `at`, which moves past
// it; -1 (moving one byte) for a byte that starts none.
inline long NextCodePoint(std::string_view text, size_t& at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  size_t length = 1;
  long code_point = lead;
  long lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07, lowest = 0x10000;
  } else if (lead >= 0x80) {
    ++at;
    return -1;
  }
  if (at + length > text.size()) {
    ++at;
    return -1;
  }
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<uint8_t>(text[at + i]);
    if ((byte & 0xC0) != 0x80) {
      ++at;
      return -1;
    }
    code_point = code_point << 6 | (byte & 0x3F);
  }
  if (code_point < lowest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    ++at;
    return -1;
  }
  at += length;
  return code_point;
}

// Whether text is well-formed UTF-8 throughout.
inline bool IsWellFormedUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    if (NextCodePoint(text, at) < 0) return false;
  }
  return true;
}
