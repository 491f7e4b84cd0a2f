// Code page 437 as Unicode: every screen byte has a glyph of its own, so the
// table has no slip that would show two bytes alike (0x00 and 0x20 excepted).
#include "pc/text/cp437.h"

#include <gtest/gtest.h>

TEST(Cp437, EveryByteComesBackFromItsGlyph) {
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(UnicodeToCp437(U' '), 0x20);
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(byte))), byte) << byte;
  }
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);  // the euro sign is not in the page
}
