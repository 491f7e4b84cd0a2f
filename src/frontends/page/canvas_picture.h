// The text window's picture as the page's canvas takes it: RGBA bytes, a cell
// painted anew only when it, or the blink phase of a blinking cell, changed.
#pragma once

#include <cstdint>

#include "pc/pixels/screen_picture.h"
#include "pc/text/changed_cells.h"

// 0xAARRGGBB pixels as the bytes R, G, B, A each, the order of ImageData.
void RgbaForPixels(const uint32_t* pixels, int count, uint8_t* rgba);

// The part of the picture painted last, in pixels.
struct PictureRect {
  int x, y, width, height;
};

class CanvasPicture {
 public:
  static constexpr int kRgbaBytes = kPictureWidth * kPictureHeight * 4;

  explicit CanvasPicture(const LookColours& colours) : colours_(colours) {}

  // Paints the cells of the text window of screen memory that look different
  // from the last painting (all of them the first time); true when it
  // painted any. Changed() then covers every cell painted.
  bool Update(const uint8_t* screen_memory, bool blink_on);
  PictureRect Changed() const { return changed_; }

  // True when the last painting showed a cell that blinks.
  bool ShowsBlinkingCells() const { return cells_.ShowsBlinkingCells(); }

  const uint8_t* RgbaBytes() const { return rgba_; }

 private:
  LookColours colours_;
  ChangedCells cells_;
  PictureRect changed_{0, 0, 0, 0};
  uint32_t pixels_[kPictureWidth * kPictureHeight] = {};
  uint8_t rgba_[kRgbaBytes] = {};
};
