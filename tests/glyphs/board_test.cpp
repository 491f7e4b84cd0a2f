// The game board and the panels: layout, legends, start label and timing.
#include "glyphs/panels.h"

#include "console/screen.h"
#include "console/texts.h"
#include "game/state.h"
#include "support/fresh_program.h"

using namespace std::string_literals;

using BoardTest = FreshProgram;

TEST_F(BoardTest, OnePlayerBoardShowsLegendFramesAndStartLabel) {
  Game.PlayerCount = 1;
  DrawBoard();
  EXPECT_EQ(TextAt(11, 1, 20), std::string(BoardTitle));
  EXPECT_EQ(TextAt(1, 9, 4), "key:");
  // The s suffix keeps the NUL in the third cell; without it the expected text would end after QU.
  EXPECT_EQ(TextAt(2, 10, 5), "QU\0OP"s);
  EXPECT_EQ(AttrAt(2, 10), 0x70);
  EXPECT_EQ(TextAt(1, 6, 40), std::string(40, '\xC4'));
  // Three spaces of four columns each from column 9 put the fourth glyph at 9 + 3 * 4 = 21.
  EXPECT_EQ(TextAt(21, 7, 3), "\x20\x20\xDB");  // the '1' of "16-30"
  EXPECT_EQ(Screen.TextAttr, 0x07);
}

TEST_F(BoardTest, FourPlayersSeatFourLegendRunsRightToLeft) {
  Game.PlayerCount = 4;
  DrawBoard();
  EXPECT_EQ(TextAt(24, 6, 5), "ER\xC4U7");
  EXPECT_EQ(AttrAt(24, 6), 0x70);
  // The frame line between two legend pairs stays unhighlighted.
  EXPECT_EQ(AttrAt(26, 6), 0x07);
}
