// Repaints the canvas picture only when what it shows has changed, so an
// idle page paints nothing.
#include "machine/browser/canvas_picture.h"

#include <cstring>

#include "machine/frontend/monochrome_look.h"

// Shifting the value, not copying its memory, keeps the byte order the same on any machine:
// 0xFF102030 becomes 10 20 30 FF. rgba must have room for count * 4 bytes.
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
  uint8_t cells[kWindowCellBytes];
  bool has_blinking_cells = false;
  for (int row = 0; row < kWindowRows; ++row) {
    const uint8_t* screen_row = screen_memory + row * kScreenColumns * 2;
    uint8_t* window_row = cells + row * kWindowColumns * 2;
    // Only the window's columns are copied out of the wider screen row, so a change outside the
    // window causes no repaint.
    std::memcpy(window_row, screen_row, kWindowColumns * 2);
    for (int column = 0; column < kWindowColumns && !has_blinking_cells; ++column) {
      has_blinking_cells = LookBlinks(window_row[column * 2], window_row[column * 2 + 1]);
    }
  }
  // cells_ starts as all zeros, so without painted_ a first screen of zeros would pass for already
  // painted.
  const bool same_cells = painted_ && std::memcmp(cells, cells_, sizeof cells) == 0;
  // A blink change alone matters only if some cell blinks. blink_on_ may then go stale,
  // harmlessly: the next repaint sets it again.
  if (same_cells && (blink_on == blink_on_ || !has_blinking_cells)) return false;
  std::memcpy(cells_, cells, sizeof cells);
  blink_on_ = blink_on;
  has_blinking_cells_ = has_blinking_cells;
  painted_ = true;
  PaintScreen(screen_memory, blink_on, colours_, pixels_);
  RgbaForPixels(pixels_, kPictureWidth * kPictureHeight, rgba_);
  return true;
}
