// The text screen: addressing, attributes, clearing and the cursor shape.
#include "console/screen.h"

#include "support/fresh_program.h"

using ScreenTest = FreshProgram;

TEST_F(ScreenTest, PutTextWritesCellsAndMovesTheCursor) {
  SetAttrKind(AttrKind::kReverse);
  GotoXY(1, 9);
  PutText("key:");
  EXPECT_EQ(TextAt(1, 9, 4), "key:");
  for (int x = 1; x <= 4; ++x) EXPECT_EQ(AttrAt(x, 9), 0x70);
  EXPECT_EQ(Screen.CursorX, 5);
  EXPECT_EQ(Screen.CursorY, 9);

  // The cursor stands at 1 + 4 = 5 after the four characters, and an empty text has to leave it
  // there.
  PutText("");
  EXPECT_EQ(Screen.CursorX, 5);
}

// Cells follow one another in memory row by row, so the third character, two places after column
// 79 of row 5, lands in column 1 of row 6. The cursor is not folded back with it: it ends at 79 +
// 3 = 82, still in row 5.
TEST_F(ScreenTest, TextPastColumn80GoesOnInTheNextRow) {
  SetAttrKind(AttrKind::kNormal);
  GotoXY(79, 5);
  PutText("abc");
  EXPECT_EQ(CharAt(79, 5), 'a');
  EXPECT_EQ(CharAt(80, 5), 'b');
  EXPECT_EQ(CharAt(1, 6), 'c');
  EXPECT_EQ(Screen.CursorX, 82);
  EXPECT_EQ(Screen.CursorY, 5);
}

TEST_F(ScreenTest, WritesOutsideScreenMemoryAreDropped) {
  SetAttrKind(AttrKind::kNormal);
  GotoXY(80, 25);
  PutText("xyz");  // the last cell, then two cells past the end
  EXPECT_EQ(CharAt(80, 25), 'x');
  GotoXY(1, 0);
  PutText("q");  // before the start: wraps to a huge 16-bit offset
  // Row 26 would start at byte 25 * 80 * 2 = 4000, just past the last cell.
  GotoXY(1, 26);
  PutText("q");
  for (uint32_t offset = 0; offset < kScreenBytes; offset += 2) {
    EXPECT_NE(sim.ReadScreen(offset), 'q') << offset;
  }
}

TEST_F(ScreenTest, AttributeKinds) {
  const std::pair<uint8_t, uint8_t> cases[] = {
      {0, 0x00}, {1, 0x07}, {2, 0x70}, {3, 0x87}, {4, 0xF0}, {200, 0xF0}};
  // A kind above 4 gets the same attribute as 4. The int{kind} makes a failure print a number,
  // since a uint8_t streams as a character.
  for (const auto& [kind, attribute] : cases) {
    SetAttrKind(static_cast<AttrKind>(kind));
    EXPECT_EQ(Screen.TextAttr, attribute) << int{kind};
  }
}

TEST_F(ScreenTest, ClearScreenWritesZeroBytesInNormalVideo) {
  SetAttrKind(AttrKind::kBlinkReverse);
  GotoXY(10, 10);
  PutText("junk");
  ClearScreen();
  // Each cell is a character byte at an even offset and its attribute at the odd one after it.
  for (uint32_t offset = 0; offset < kScreenBytes; offset += 2) {
    ASSERT_EQ(sim.ReadScreen(offset), 0x00);
    ASSERT_EQ(sim.ReadScreen(offset + 1), 0x07);
  }
  EXPECT_EQ(Screen.CursorX, 1);
  EXPECT_EQ(Screen.CursorY, 1);
  EXPECT_EQ(Screen.TextAttr, 0x07);
}

TEST_F(ScreenTest, ClearRowLeavesCursorAttributeAndOtherRows) {
  SetAttrKind(AttrKind::kReverse);
  GotoXY(1, 14);
  PutText(std::string(80 * 3, '#'));  // rows 14 to 16
  // The cursor is moved away from the filled rows, so a ClearRow that moved it would show.
  GotoXY(7, 3);
  ClearRow(15);
  EXPECT_EQ(TextAt(1, 14, 80), std::string(80, '#'));
  EXPECT_EQ(TextAt(1, 15, 80), std::string(80, '\0'));
  EXPECT_EQ(AttrAt(40, 15), 0x07);
  EXPECT_EQ(TextAt(1, 16, 80), std::string(80, '#'));
  EXPECT_EQ(Screen.CursorX, 7);
  EXPECT_EQ(Screen.CursorY, 3);
  EXPECT_EQ(Screen.TextAttr, 0x70);
}

TEST_F(ScreenTest, ShowCursorChangesOnlyBit5OfTheStartLine) {
  // Bit 5 is 0x20: 0x0B becomes 0x2B when hidden and returns to 0x0B when shown.
  sim.SetCursorShape({0x0B, 0x0C});
  ShowCursor(false);
  EXPECT_EQ(sim.GetCursorShape().start_line, 0x2B);
  EXPECT_EQ(sim.GetCursorShape().end_line, 0x0C);
  ShowCursor(true);
  EXPECT_EQ(sim.GetCursorShape().start_line, 0x0B);
  EXPECT_EQ(sim.GetCursorShape().end_line, 0x0C);
}

TEST_F(ScreenTest, VideoModeGoesToTheMachine) {
  SetVideoMode(7);
  EXPECT_EQ(GetVideoMode(), 7);
}
