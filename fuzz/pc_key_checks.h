// What every key decoder of the machines must give: PC key bytes, a
// character byte other than 0, or 0 and the scan code of a PC key; and a
// UTF-8 decoder of its own, apart from the machines' one, for the reference
// of typed characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pc/pc_keys.h"

inline void Require(bool condition) {
  if (!condition) std::abort();
}

// The scan codes of the PC keys the front ends give.
inline bool IsPcScanCode(uint8_t code) {
  constexpr uint8_t kScanCodes[] = {
      kScanBackTab, kScanF1,   kScanF2,    kScanF3,  kScanF4,  kScanF5,   kScanF6,
      kScanF7,      kScanF8,   kScanF9,    kScanF10, kScanHome, kScanUp,  kScanPgUp,
      kScanLeft,    kScanRight, kScanEnd,  kScanDown, kScanPgDn, kScanIns, kScanDel,
  };
  for (const uint8_t scan_code : kScanCodes) {
    if (code == scan_code) return true;
  }
  return false;
}

inline void RequirePcKey(const PcKey& key) {
  Require(key.count >= 0 && key.count <= 2);
  if (key.count == 1) Require(key.bytes[0] != 0);
  if (key.count == 2) Require(key.bytes[0] == 0 && IsPcScanCode(key.bytes[1]));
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
