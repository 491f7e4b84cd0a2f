// Screen bytes for a terminal that takes no UTF-8: each code page 437 byte
// becomes a character of the terminal's alternate set (lines, corners,
// blocks) or a plain ASCII stand-in, so no byte above 0x7F is ever sent.
#pragma once

#include <cstdint>

struct NarrowGlyph {
  bool alternate;  // code is an alternate-set letter (ncurses' ACS_ names)
  char code;       // printable ASCII
};

NarrowGlyph Cp437ToNarrow(uint8_t byte);
