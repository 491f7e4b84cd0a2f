// How the terminal shows a screen cell: the monochrome attributes, blinking
// done by the machine, code page 437 as Unicode.
#include <gtest/gtest.h>

#include "machine/terminal/screen_view.h"

namespace {

struct LookCase {
  uint8_t character;
  uint8_t attribute;
  bool blink_on;
  char32_t glyph;
  bool bold;
  bool underline;
  bool reverse;
};

const LookCase kLookCases[] = {
    // char  attr  blink_on glyph     bold   under  reverse
    {'A',    0x00, true,    U' ',     false, false, false},  // hidden
    {'A',    0x07, true,    U'A',     false, false, false},  // normal
    {'A',    0x70, true,    U'A',     false, false, true},   // reverse
    {'A',    0x87, true,    U'A',     false, false, false},  // blinking, shown
    {'A',    0x87, false,   U' ',     false, false, false},  // blinking, blinked off
    {'A',    0xF0, true,    U'A',     false, false, true},   // blinking reverse
    {'A',    0xF0, false,   U' ',     false, false, true},   // ... off: the bar stays
    {'A',    0x07, false,   U'A',     false, false, false},  // no blink bit, no blinking
    {'A',    0x0F, true,    U'A',     true,  false, false},  // bright
    {'A',    0x01, true,    U'A',     false, true,  false},  // underline
    {'A',    0x09, true,    U'A',     true,  true,  false},  // bright underline
    {'A',    0x81, false,   U' ',     false, false, false},  // blinking underline, off
    {'A',    0x08, true,    U' ',     false, false, false},  // dark on dark
    {'A',    0x88, true,    U' ',     false, false, false},
    {'A',    0x78, true,    U'A',     false, false, true},
    {'A',    0x17, true,    U'A',     false, false, false},  // other backgrounds: normal
    {0x00,   0x07, true,    U' ',     false, false, false},  // the blank cell
    {0x01,   0x07, true,    U'\u263A', false, false, false},
    {0xC4,   0x70, true,    U'\u2500', false, false, true},
    {0xDB,   0x07, true,    U'\u2588', false, false, false},
};

TEST(MonochromeLook, FollowsTheMonochromeScreen) {
  for (const LookCase& c : kLookCases) {
    const CellLook look = MonochromeLook(c.character, c.attribute, c.blink_on);
    SCOPED_TRACE(testing::Message() << "char " << int(c.character) << " attr " << int(c.attribute)
                                    << " blink_on " << c.blink_on);
    EXPECT_EQ(look.glyph, c.glyph);
    EXPECT_EQ(look.bold, c.bold);
    EXPECT_EQ(look.underline, c.underline);
    EXPECT_EQ(look.reverse, c.reverse);
  }
}

}  // namespace
