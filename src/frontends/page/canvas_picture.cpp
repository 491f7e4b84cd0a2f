// Repaints only the cells of the canvas picture whose look has changed, so
// an idle page paints nothing and a step of the game paints little.
#include "frontends/page/canvas_picture.h"

#include <algorithm>

// Paints changed cells into pixels_, then converts just their bounding rectangle into the canvas
// bytes in rgba_. Update needs Take before Changed, since Take compares the new screen memory and
// blink phase. Both buffers last between calls, so unchanged cells inside the rectangle convert to
// the bytes they already had. RgbaForPixels works by shifts, whatever the machine's byte order:
// 0xFF102030 becomes 10 20 30 FF.
void RgbaForPixels(const uint32_t* pixels, int count, uint8_t* rgba) {
  for (int i = 0; i < count; ++i) {
    const uint32_t pixel = pixels[i];
    rgba[i * 4 + 0] = static_cast<uint8_t>(pixel >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(pixel >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(pixel);
    rgba[i * 4 + 3] = static_cast<uint8_t>(pixel >> 24);
  }
}

bool CanvasPicture::Update(const uint8_t* screen_memory, bool blink_on) {
  if (!cells_.Take(screen_memory, blink_on)) return false;
  int first_column = kWindowColumns, last_column = -1;
  int first_row = kWindowRows, last_row = -1;
  for (int row = 0; row < kWindowRows; ++row) {
    for (int column = 0; column < kWindowColumns; ++column) {
      if (!cells_.Changed(row, column)) continue;
      const uint8_t* cell = screen_memory + (row * kScreenColumns + column) * 2;
      PaintCell(cell[0], cell[1], blink_on, colours_, column, row, pixels_);
      first_column = std::min(first_column, column);
      last_column = std::max(last_column, column);
      first_row = std::min(first_row, row);
      last_row = std::max(last_row, row);
    }
  }
  // The last cell counts too, hence the + 1: changes in columns 3 and 5 give x at 3 glyph widths
  // and a width of 3.
  changed_ = {first_column * kGlyphWidth, first_row * kGlyphHeight,
              (last_column - first_column + 1) * kGlyphWidth,
              (last_row - first_row + 1) * kGlyphHeight};
  for (int y = changed_.y; y < changed_.y + changed_.height; ++y) {
    const int start = y * kPictureWidth + changed_.x;
    RgbaForPixels(pixels_ + start, changed_.width, rgba_ + start * 4);
  }
  return true;
}
