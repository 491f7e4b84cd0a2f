// The text window's cells read out row by row from screen memory.
#include "pc/text/text_window.h"

#include "pc/machine.h"
#include "pc/text/cp437.h"

namespace {

// The text window's 16 lines, each cell shown by the text for one of its bytes
// (0 the character, 1 the attribute).
template <typename CellText>
std::string WindowLines(const uint8_t* screen_memory, int byte, CellText cell_text) {
  std::string text;
  for (int row = 0; row < kWindowRows; ++row) {
    for (int column = 0; column < kWindowColumns; ++column) {
      text += cell_text(screen_memory[(row * kScreenColumns + column) * 2 + byte]);
    }
    text += '\n';
  }
  return text;
}

}  // namespace

char AttrLetter(uint8_t attribute) {
  switch (attribute) {
    case 0x07: return '.';
    case 0x70: return 'r';
    case 0x87: return 'b';
    case 0xF0: return 'B';
    case 0x00: return 'h';
    default: return '?';
  }
}

std::string TextWindowCharacterLines(const uint8_t* screen_memory) {
  return WindowLines(screen_memory, 0, Cp437ToUtf8);
}

std::string TextWindowAttrLines(const uint8_t* screen_memory) {
  return WindowLines(screen_memory, 1, [](uint8_t attribute) {
    return std::string(1, AttrLetter(attribute));
  });
}
