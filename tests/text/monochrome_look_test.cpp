// How a front end shows a screen cell: the monochrome attributes, blinking
// done by the machine.
#include <gtest/gtest.h>

#include "pc/text/monochrome_look.h"

namespace {

struct LookCase {
  uint8_t character;
  uint8_t attribute;
  bool blink_on;
  uint8_t shown;
  bool bright;
  bool underline;
  bool reverse;
};

const LookCase kLookCases[] = {
    // char  attr  blink_on shown     bright under  reverse
    {'A',    0x00, true,    ' ',     false, false, false},  // hidden
    {'A',    0x07, true,    'A',     false, false, false},  // normal
    {'A',    0x70, true,    'A',     false, false, true},   // reverse
    {'A',    0x87, true,    'A',     false, false, false},  // blinking, shown
    {'A',    0x87, false,   ' ',     false, false, false},  // blinking, blinked off
    {'A',    0xF0, true,    'A',     false, false, true},   // blinking reverse
    {'A',    0xF0, false,   ' ',     false, false, true},   // ... off: the bar stays
    {'A',    0x07, false,   'A',     false, false, false},  // no blink bit, no blinking
    {'A',    0x0F, true,    'A',     true,  false, false},  // bright
    {'A',    0x01, true,    'A',     false, true,  false},  // underline
    {'A',    0x09, true,    'A',     true,  true,  false},  // bright underline
    {'A',    0x81, false,   ' ',     false, false, false},  // blinking underline, off
    {'A',    0x08, true,    ' ',     false, false, false},  // dark on dark
    {'A',    0x88, true,    ' ',     false, false, false},
    {'A',    0x78, true,    'A',     false, false, true},
    {'A',    0x17, true,    'A',     false, false, false},  // other backgrounds: normal
    {0x00,   0x07, true,    0x00,    false, false, false},  // the blank cell
    {0x01,   0x07, true,    0x01,    false, false, false},
    {0xC4,   0x70, true,    0xC4,    false, false, true},
    {0xDB,   0x07, true,    0xDB,    false, false, false},
};

TEST(MonochromeLook, FollowsTheMonochromeScreen) {
  for (const LookCase& c : kLookCases) {
    const CellLook look = MonochromeLook(c.character, c.attribute, c.blink_on);
    SCOPED_TRACE(testing::Message() << "char " << int(c.character) << " attr " << int(c.attribute)
                                    << " blink_on " << c.blink_on);
    EXPECT_EQ(look.character, c.shown);
    EXPECT_EQ(look.bright, c.bright);
    EXPECT_EQ(look.underline, c.underline);
    EXPECT_EQ(look.reverse, c.reverse);
  }
}

// Only a cell whose look differs between the two phases makes the front end
// keep blinking.
TEST(MonochromeLook, BlinksOnlyWhereThePhaseShows) {
  EXPECT_TRUE(LookBlinks('A', 0x87));
  EXPECT_TRUE(LookBlinks('A', 0xF0));
  EXPECT_TRUE(LookBlinks('A', 0x81));   // the underline goes with the character
  EXPECT_FALSE(LookBlinks('A', 0x07));
  EXPECT_FALSE(LookBlinks('A', 0x88));  // dark on dark in both phases
  EXPECT_FALSE(LookBlinks(' ', 0x87));  // a blank blinks unseen
}

}  // namespace
