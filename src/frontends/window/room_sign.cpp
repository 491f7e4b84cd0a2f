// Painting the room's sign: glyphs of the 8x16 font, a code's modules.
#include "frontends/window/room_sign.h"

#include <algorithm>

#include "pc/pixels/pc_font.h"

namespace {

// Paints the sign into one row-by-row buffer that starts out filled with the look's dark colour.
// The code goes in first, because its left edge sets how many columns the text may use; without it
// the text gets the full width. The lines are then wrapped and drawn glyph by glyph until the
// height runs out.
constexpr uint32_t kQrDark = 0xFF000000;
constexpr uint32_t kQrLight = 0xFFFFFFFF;
constexpr int kMargin = 4;  // pixels between the sign's parts and its edges

void PaintGlyph(uint8_t character, uint32_t ink, int left, int top, int width, int height,
                std::vector<uint32_t>& pixels) {
  for (int y = 0; y < kGlyphHeight && top + y < height; ++y) {
    for (int x = 0; x < kGlyphWidth && left + x < width; ++x) {
      if ((PcFont[character][y] & (0x80 >> x)) != 0) pixels[static_cast<size_t>((top + y) * width + left + x)] = ink;
    }
  }
}

}  // namespace

std::vector<uint32_t> PaintRoomSign(int width, int height, const std::vector<std::string>& lines,
                                    const QrCode& code, const LookColours& colours) {
  std::vector<uint32_t> pixels(static_cast<size_t>(std::max(0, width * height)), colours.dark);
  if (width <= 0 || height <= 0) return pixels;
  int text_right = width;
  const int modules = code.size + 2 * kQrQuietModules;
  // With 33 modules, quiet zone included, and a height of 192, this is (192 - 8) / 33 = 5 pixels a
  // module; 0 leaves the code out.
  const int module = code.size > 0 ? (height - 2 * kMargin) / modules : 0;
  if (module >= 1 && modules * module + 2 * kMargin < width / 2) {
    const int side = modules * module;
    const int left = width - kMargin - side;
    const int top = (height - side) / 2;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        // In the quiet zone the coordinates are below 0 or at least code.size, so the light border
        // depends on Dark answering false there.
        const bool dark = code.Dark(x / module - kQrQuietModules, y / module - kQrQuietModules);
        pixels[static_cast<size_t>((top + y) * width + left + x)] = dark ? kQrDark : kQrLight;
      }
    }
    text_right = left - kMargin;
  }
  const int columns = (text_right - kMargin) / kGlyphWidth;
  int row = 0;
  for (const std::string& line : lines) {
    // An empty line still takes a row, through at == 0.
    for (size_t at = 0; columns > 0 && (at < line.size() || at == 0); at += static_cast<size_t>(columns)) {
      const int top = kMargin + row * kGlyphHeight;
      if (top + kGlyphHeight > height) return pixels;
      for (int i = 0; i < columns && at + static_cast<size_t>(i) < line.size(); ++i) {
        PaintGlyph(static_cast<uint8_t>(line[at + static_cast<size_t>(i)]), colours.normal,
                   kMargin + i * kGlyphWidth, top, width, height, pixels);
      }
      ++row;
    }
  }
  return pixels;
}
