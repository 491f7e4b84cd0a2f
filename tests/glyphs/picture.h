// Screen pictures for the glyph and board tests: lines of UTF-8 text as
// they are drawn on the screen, turned into code page 437 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/text/cp437.h"

// The code points of a UTF-8 line.
inline std::u32string DecodeUtf8(const std::string& text) {
  std::u32string points;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    int length = 1;
    char32_t point = lead;
    if (lead >= 0xF0) {
      length = 4;
      point = lead & 0x07;
    } else if (lead >= 0xE0) {
      length = 3;
      point = lead & 0x0F;
    } else if (lead >= 0xC0) {
      length = 2;
      point = lead & 0x1F;
    }
    for (int k = 1; k < length; ++k) {
      point = (point << 6) | (static_cast<uint8_t>(text[i + static_cast<size_t>(k)]) & 0x3F);
    }
    points += point;
    i += static_cast<size_t>(length);
  }
  return points;
}

// The screen bytes of a UTF-8 line; a character without a byte gives '?'.
inline std::vector<uint8_t> PictureBytes(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (const char32_t point : DecodeUtf8(text)) {
    const int byte = UnicodeToCp437(point);
    bytes.push_back(byte < 0 ? '?' : static_cast<uint8_t>(byte));
  }
  return bytes;
}
