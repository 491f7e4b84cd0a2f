// The text window as pixels: the font and the monochrome look turned into
// a 320x256 picture, the same for the desktop window and the browser.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/machine.h"
#include "pc/pixels/pc_font.h"

inline constexpr int kPictureWidth = kWindowColumns * kGlyphWidth;    // 320
inline constexpr int kPictureHeight = kWindowRows * kGlyphHeight;     // 256

// The underline is the cell's bottom row, below every letter's descender.
inline constexpr int kUnderlineRow = kGlyphHeight - 1;

// The screen's three colours, 0xAARRGGBB: dark is the unlit background,
// normal and bright the two intensities of the characters.
struct LookColours { uint32_t dark, normal, bright; };

// The named looks a user may choose; the first is the default.
struct NamedLook {
  std::string_view name;
  LookColours colours;
};
inline constexpr NamedLook kLooks[] = {
    {"grey", {0xFF000000, 0xFFAAAAAA, 0xFFFFFFFF}},
    {"green", {0xFF000000, 0xFF20B020, 0xFF50FF50}},
    {"amber", {0xFF000000, 0xFFC07800, 0xFFFFB000}},
    {"lcd", {0xFF9AAE8C, 0xFF3A4A34, 0xFF0C140A}},
};

// The look of that name (case as listed), or nullptr.
const LookColours* FindLook(std::string_view name);

// Paints the 40x16 text window of screen memory as 320x256 pixels, row by row,
// through MonochromeLook (blink_on: the blink phase).
void PaintScreen(const uint8_t* screen_memory, bool blink_on,
                 const LookColours& colours, uint32_t* pixels);

// Paints one cell at (column, row) of the text window into the same picture.
void PaintCell(uint8_t character, uint8_t attribute, bool blink_on,
               const LookColours& colours, int column, int row, uint32_t* pixels);
