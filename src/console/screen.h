// The text screen: a software cursor and attribute, and text written
// straight into screen memory.
#pragma once

#include <cstdint>
#include <string_view>

// The cursor and attribute that PutText uses. Other code reads and moves the
// cursor directly (the fonts move it by whole cells).
struct ScreenCursor {
  int16_t CursorX;  // column from 1
  int16_t CursorY;  // row from 1
  uint8_t TextAttr;
};
extern ScreenCursor Screen;

// The attribute kinds that SetAttrKind chooses from, and the attribute byte
// of each.
enum class AttrKind : uint8_t { kHidden, kNormal, kReverse, kBlink, kBlinkReverse };
inline constexpr uint8_t kAttrHidden = 0x00;
inline constexpr uint8_t kAttrNormal = 0x07;
inline constexpr uint8_t kAttrReverse = 0x70;
inline constexpr uint8_t kAttrBlink = 0x87;
inline constexpr uint8_t kAttrBlinkReverse = 0xF0;

void GotoXY(int16_t x, int16_t y);
// A value outside the kinds gives blinking reverse.
void SetAttrKind(AttrKind kind);
void PutText(std::string_view text);
void ClearScreen();
void ClearRow(uint8_t row);
void SetVideoMode(uint8_t mode);
uint8_t GetVideoMode();
void ShowCursor(bool visible);
