// The window's picture as the page's canvas takes it: RGBA bytes, painted
// anew only when a cell, or the blink phase of a blinking cell, has changed.
#pragma once

#include <cstdint>

#include "machine/frontend/screen_picture.h"

// 0xAARRGGBB pixels as the bytes R, G, B, A each, the order of ImageData.
void RgbaForPixels(const uint32_t* pixels, int count, uint8_t* rgba);

class CanvasPicture {
 public:
  static constexpr int kRgbaBytes = kPictureWidth * kPictureHeight * 4;

  explicit CanvasPicture(const LookColours& colours) : colours_(colours) {}

  // Paints the window of screen memory when it looks different from the
  // last painting; true when it painted.
  bool Update(const uint8_t* screen_memory, bool blink_on);

  // True when the last painting showed a cell that blinks.
  bool ShowsBlinkingCells() const { return has_blinking_cells_; }

  const uint8_t* RgbaBytes() const { return rgba_; }

 private:
  static constexpr int kWindowCellBytes = kWindowColumns * kWindowRows * 2;

  LookColours colours_;
  bool painted_ = false;
  bool blink_on_ = false;
  bool has_blinking_cells_ = false;
  uint8_t cells_[kWindowCellBytes] = {};  // the window as last painted
  uint32_t pixels_[kPictureWidth * kPictureHeight] = {};
  uint8_t rgba_[kRgbaBytes] = {};
};
