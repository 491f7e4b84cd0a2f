// The monochrome adapter's attributes: reverse for black on white, nothing
// for black on black, bright and underline for the rest, and the blink bit.
#include "pc/text/monochrome_look.h"

namespace {
constexpr uint8_t kBlank = 0x20;
}  // namespace

CellLook MonochromeLook(uint8_t character, uint8_t attribute, bool blink_on) {
  const int foreground = attribute & 0x07;
  const int background = (attribute >> 4) & 0x07;
  const bool bright = (attribute & 0x08) != 0;
  const bool blinking = (attribute & 0x80) != 0;
  CellLook look{character, false, false, false};
  if (background == 7 && foreground == 0) {
    look.reverse = true;
  } else if (foreground == 0) {
    look.character = kBlank;  // dark on dark: nothing shows
  } else {
    look.bright = bright;
    look.underline = foreground == 1;
  }
  if (blinking && !blink_on) {
    look.character = kBlank;
    look.underline = false;
  }
  return look;
}

bool LookBlinks(uint8_t character, uint8_t attribute) {
  const CellLook on = MonochromeLook(character, attribute, true);
  const CellLook off = MonochromeLook(character, attribute, false);
  return on.character != off.character || on.underline != off.underline;
}
