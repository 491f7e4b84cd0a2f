// The two large fonts: the 3-by-5 block font of the one- and two-player
// panels and the calculator, and the 2-by-3 line font drawn in four
// orientations for three and four players.
#pragma once

#include <cstdint>
#include <string_view>

// Draws one block glyph with its top-left cell at the cursor and moves the
// cursor 4 columns on; '.' is a mark in the gap column one row below the
// glyphs and takes no position; a byte outside the font draws nothing.
void DrawBlockChar(uint8_t ch);
void DrawBlockText(std::string_view text);

// Orientation of a line-font text: 0 upright, 1 quarter turn clockwise,
// 2 quarter turn counter-clockwise, 3 half turn.
void DrawLineChar(int16_t orientation, uint8_t ch);
