// The text screen. A cell is found only by its address in screen memory, so
// a text that runs past column 80 goes on in column 1 of the next row.
#include "console/screen.h"

#include "console/pc.h"

ScreenCursor Screen;

namespace {

// Byte offset of the character of column x, row y, in 16-bit arithmetic.
uint16_t CellOffset(int16_t x, int16_t y) {
  return static_cast<uint16_t>(160 * y + 2 * x - 162);
}

void WriteCell(uint16_t offset, uint8_t character, uint8_t attribute) {
  Pc().WriteScreenCell(offset, character, attribute);
}

}  // namespace

void GotoXY(int16_t x, int16_t y) {
  Screen.CursorX = x;
  Screen.CursorY = y;
}

void SetAttrKind(AttrKind kind) {
  switch (kind) {
    case AttrKind::kHidden: Screen.TextAttr = kAttrHidden; break;
    case AttrKind::kNormal: Screen.TextAttr = kAttrNormal; break;
    case AttrKind::kReverse: Screen.TextAttr = kAttrReverse; break;
    case AttrKind::kBlink: Screen.TextAttr = kAttrBlink; break;
    default: Screen.TextAttr = kAttrBlinkReverse; break;
  }
}

void PutText(std::string_view text) {
  const uint16_t start = CellOffset(Screen.CursorX, Screen.CursorY);
  for (size_t i = 0; i < text.size(); ++i) {
    WriteCell(static_cast<uint16_t>(start + 2 * i), static_cast<uint8_t>(text[i]),
              Screen.TextAttr);
  }
  Screen.CursorX = static_cast<int16_t>(Screen.CursorX + text.size());
}

void ClearScreen() {
  for (int16_t row = 1; row <= kScreenRows; ++row) ClearRow(static_cast<uint8_t>(row));
  Screen.CursorX = 1;
  Screen.CursorY = 1;
  Screen.TextAttr = kAttrNormal;
}

void ClearRow(uint8_t row) {
  const uint16_t start = CellOffset(1, row);
  for (int column = 0; column < kScreenColumns; ++column) {
    WriteCell(static_cast<uint16_t>(start + 2 * column), 0x00, kAttrNormal);
  }
}

void SetVideoMode(uint8_t mode) { Pc().SetVideoMode(mode); }

uint8_t GetVideoMode() { return Pc().VideoMode(); }

void ShowCursor(bool visible) {
  CursorShape shape = Pc().GetCursorShape();
  if (visible) {
    shape.start_line &= 0xDF;
  } else {
    shape.start_line |= 0x20;
  }
  Pc().SetCursorShape(shape);
}
