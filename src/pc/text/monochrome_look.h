// How a cell of the monochrome text screen looks at a moment: the byte to
// draw and the way to draw it, for every front end that paints the screen.
#pragma once

#include <cstdint>

struct CellLook {
  uint8_t character;  // what to draw; a blank (0x20) for hidden and blinked-off cells
  bool bright;
  bool underline;
  bool reverse;
};

// The look of a (character, attribute) cell; blink_on tells whether the
// blinking cells show their character at this moment.
CellLook MonochromeLook(uint8_t character, uint8_t attribute, bool blink_on);

// True when the cell's look changes with the blink phase.
bool LookBlinks(uint8_t character, uint8_t attribute);
