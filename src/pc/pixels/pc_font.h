// The 8x16 code page 437 font every pixel front end draws the screen with
// (generated into pc_font.cpp by tools/make_pc_font.py).
#pragma once

#include <cstdint>

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// Each glyph's 16 rows from the top; bit 7 is the leftmost pixel.
extern const uint8_t PcFont[256][kGlyphHeight];
