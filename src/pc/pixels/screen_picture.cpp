// Paints screen cells as font pixels in the monochrome look.
#include "pc/pixels/screen_picture.h"

#include "pc/text/monochrome_look.h"

// Looks are found by exact name; PaintScreen hands each window cell's two bytes to PaintCell,
// which writes its glyph block into the caller's picture.
const LookColours* FindLook(std::string_view name) {
  for (const NamedLook& look : kLooks) {
    if (look.name == name) return &look.colours;
  }
  return nullptr;
}

void PaintCell(uint8_t character, uint8_t attribute, bool blink_on,
               const LookColours& colours, int column, int row, uint32_t* pixels) {
  const CellLook look = MonochromeLook(character, attribute, blink_on);
  uint32_t ink = look.bright ? colours.bright : colours.normal;
  uint32_t paper = colours.dark;
  // Swapped after the intensity is chosen, so a bright reversed cell gets bright paper.
  if (look.reverse) {
    paper = ink;
    ink = colours.dark;
  }
  const uint8_t* glyph = PcFont[look.character];
  // Counted in pixels: column 2, row 1 starts at 1 * 16 * 320 + 2 * 8 = 5136.
  uint32_t* top_left = pixels + row * kGlyphHeight * kPictureWidth + column * kGlyphWidth;
  for (int y = 0; y < kGlyphHeight; ++y) {
    const uint8_t bits = (look.underline && y == kUnderlineRow) ? 0xFF : glyph[y];
    uint32_t* line = top_left + y * kPictureWidth;
    for (int x = 0; x < kGlyphWidth; ++x) {
      line[x] = (bits & (0x80 >> x)) ? ink : paper;
    }
  }
}

void PaintScreen(const uint8_t* screen_memory, bool blink_on,
                 const LookColours& colours, uint32_t* pixels) {
  for (int row = 0; row < kWindowRows; ++row) {
    for (int column = 0; column < kWindowColumns; ++column) {
      // Memory rows are stepped by kScreenColumns, not the window's width; each cell is character,
      // then attribute.
      const uint8_t* cell = screen_memory + (row * kScreenColumns + column) * 2;
      PaintCell(cell[0], cell[1], blink_on, colours, column, row, pixels);
    }
  }
}
