// The window's cells read out row by row from screen memory.
#include "machine/frontend/window_text.h"

#include "machine/frontend/cp437.h"
#include "machine/machine.h"

namespace {

// A cell is two bytes, the character at byte 0 and the attribute at byte 1. Rows step by the
// screen's 80 columns, not the window's 40: row 1, column 2, byte 1 is offset (80 + 2) * 2 + 1 =
// 165.
uint8_t WindowByte(const uint8_t* screen_memory, int column, int row, int byte) {
  return screen_memory[(row * kScreenColumns + column) * 2 + byte];
}

}  // namespace

char AttrLetter(uint8_t attribute) {
  switch (attribute) {
    case 0x07: return '.';
    case 0x70: return 'r';
    case 0x87: return 'b';
    case 0xF0: return 'B';
    case 0x00: return 'h';
    // Any other attribute, such as 0x0F, still gives one letter, so the columns stay aligned.
    default: return '?';
  }
}

std::string WindowCharacterLines(const uint8_t* screen_memory) {
  std::string text;
  for (int row = 0; row < kWindowRows; ++row) {
    for (int column = 0; column < kWindowColumns; ++column) {
      text += Cp437ToUtf8(WindowByte(screen_memory, column, row, 0));
    }
    text += '\n';
  }
  return text;
}

std::string WindowAttrLines(const uint8_t* screen_memory) {
  std::string text;
  for (int row = 0; row < kWindowRows; ++row) {
    for (int column = 0; column < kWindowColumns; ++column) {
      text += AttrLetter(WindowByte(screen_memory, column, row, 1));
    }
    text += '\n';
  }
  return text;
}
