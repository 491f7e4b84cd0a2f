// The block font: 19 glyphs of five rows, each row one of five patterns.
#include <string_view>

#include "console/screen.h"
#include "glyphs/fonts.h"

namespace {

// The values index kPatternBytes, so both lists must keep the same order.
enum Pattern : uint8_t { kBlank, kFull, kSides, kLeft, kRight };

constexpr std::string_view kPatternBytes[] = {
    "\x20\x20\x20",  // blank
    "\xDB\xDB\xDB",  // full
    "\xDB\x20\xDB",  // sides
    "\xDB\x20\x20",  // left
    "\x20\x20\xDB",  // right
};

struct BlockGlyph {
  uint8_t ch;
  Pattern rows[5];  // top to bottom
};

// The space has a glyph of its own so that drawing it overwrites what stood in the cell.
constexpr BlockGlyph BlockFont[] = {
    // ch     row 1   row 2   row 3   row 4   row 5
    {' ',  {kBlank, kBlank, kBlank, kBlank, kBlank}},
    {'0',  {kFull,  kSides, kSides, kSides, kFull}},
    {'1',  {kRight, kRight, kRight, kRight, kRight}},
    {'2',  {kFull,  kRight, kFull,  kLeft,  kFull}},
    {'3',  {kFull,  kRight, kFull,  kRight, kFull}},
    {'4',  {kSides, kSides, kFull,  kRight, kRight}},
    {'5',  {kFull,  kLeft,  kFull,  kRight, kFull}},
    {'6',  {kFull,  kLeft,  kFull,  kSides, kFull}},
    {'7',  {kFull,  kSides, kSides, kRight, kRight}},
    {'8',  {kFull,  kSides, kFull,  kSides, kFull}},
    {'9',  {kFull,  kSides, kFull,  kRight, kFull}},
    {'-',  {kBlank, kBlank, kFull,  kBlank, kBlank}},
    {'=',  {kBlank, kBlank, kFull,  kBlank, kFull}},
    {'*',  {kFull,  kBlank, kFull,  kBlank, kFull}},
    {'E',  {kFull,  kLeft,  kFull,  kLeft,  kFull}},
    {'n',  {kBlank, kBlank, kFull,  kSides, kSides}},
    {'u',  {kBlank, kBlank, kSides, kSides, kFull}},
    {0x01, {kSides, kSides, kBlank, kSides, kFull}},
};
static_assert(std::size(BlockFont) == 18, "17 glyphs and the marker; '.' has none");

constexpr uint8_t kPointMark = 0x02;

const BlockGlyph* FindBlockGlyph(uint8_t ch) {
  for (const BlockGlyph& glyph : BlockFont) {
    if (glyph.ch == ch) return &glyph;
  }
  return nullptr;
}

}  // namespace

// Draws with the cursor as the glyph's top left corner and moves it four columns on: three for the
// glyph, one for the gap. From column 5, row 10, a glyph fills columns 5 to 7 of rows 10 to 14 and
// leaves the cursor at column 9, row 10.
void DrawBlockChar(uint8_t ch) {
  const int16_t x = Screen.CursorX;
  const int16_t y = Screen.CursorY;
  // The point goes into the gap column behind the previous glyph and the cursor returns, so it
  // takes no width.
  if (ch == '.') {
    GotoXY(static_cast<int16_t>(x - 1), static_cast<int16_t>(y + 5));
    PutText(std::string_view(reinterpret_cast<const char*>(&kPointMark), 1));
    GotoXY(x, y);
    return;
  }
  const BlockGlyph* glyph = FindBlockGlyph(ch);
  // A character without a glyph leaves the cursor where it was, so the next one closes up.
  if (glyph == nullptr) return;
  for (int row = 0; row < 5; ++row) {
    GotoXY(x, static_cast<int16_t>(y + row));
    PutText(kPatternBytes[glyph->rows[row]]);
  }
  GotoXY(static_cast<int16_t>(x + 4), y);
}

// Each character starts where the one before left the cursor: "12.5" from column 1 puts the digits
// at columns 1, 5 and 9 and the point at 8.
void DrawBlockText(std::string_view text) {
  for (const char ch : text) DrawBlockChar(static_cast<uint8_t>(ch));
}
