// DrawPanelText: where each seat's panel stands and which font and turn it
// uses, short texts, skipped characters and texts cut after 8 positions.
#include "glyphs/panels.h"

#include <string>
#include <vector>

#include "console/screen.h"
#include "glyphs/fonts.h"
#include "support/fresh_program.h"

namespace {

constexpr uint8_t kUntouched = 0xB0;  // light shade, in no glyph

class PanelTest : public FreshProgram {
 protected:
  void FillScreen() {
    for (uint32_t offset = 0; offset < kScreenBytes; offset += 2) {
      sim.WriteScreen(offset, kUntouched);
      sim.WriteScreen(offset + 1, 0x01);
    }
  }

  std::vector<uint8_t> ScreenCopy() const {
    const uint8_t* memory = sim.ScreenMemory();
    return {memory, memory + kScreenBytes};
  }

  // The screen after drawing text straight with the font from (x, y);
  // orientation -1 is the block font.
  std::vector<uint8_t> FontDrawing(int16_t orientation, int16_t x, int16_t y,
                                   std::string_view text) {
    FillScreen();
    GotoXY(x, y);
    for (const char ch : text) {
      if (orientation < 0) {
        DrawBlockChar(static_cast<uint8_t>(ch));
      } else {
        DrawLineChar(orientation, static_cast<uint8_t>(ch));
      }
    }
    return ScreenCopy();
  }

  std::vector<uint8_t> PanelDrawing(int16_t players, int16_t seat, std::string_view text) {
    FillScreen();
    DrawPanelText(players, seat, text);
    return ScreenCopy();
  }
};

// Every panel of every board: a text of nine characters draws the first
// eight from the seat's origin in its font and turn, and the ninth nowhere.
TEST_F(PanelTest, EverySeatDrawsEightPositionsFromItsOrigin) {
  struct Case {
    int16_t players, seat;
    int16_t x, y;
    int16_t orientation;  // -1 for the block font
  };
  const Case cases[] = {
      // players seat  origin    font
      {1, 1,    9, 7,     -1},
      {2, 1,    9, 3,     -1},
      {2, 2,    9, 10,    -1},
      {3, 1,    13, 10,   0},
      {3, 2,    7, 1,     1},
      {3, 3,    34, 16,   2},
      {4, 1,    13, 12,   0},
      {4, 2,    7, 1,     1},
      {4, 3,    34, 16,   2},
      {4, 4,    28, 5,    3},
  };
  for (const Case& c : cases) {
    SetAttrKind(AttrKind::kReverse);
    const std::vector<uint8_t> want = FontDrawing(c.orientation, c.x, c.y, "12345678");
    const std::vector<uint8_t> got = PanelDrawing(c.players, c.seat, "123456789");
    EXPECT_EQ(got, want) << c.players << " players, seat " << c.seat;
    EXPECT_EQ(got[CellOffset(c.x, c.y) + 1], kAttrReverse) << "the caller's attribute";
    for (int y = 1; y <= kScreenRows; ++y) {
      for (int x = 1; x <= kScreenColumns; ++x) {
        if (x > 40 || y > 16) {
          EXPECT_EQ(CharAt(x, y), kUntouched)
              << c.players << " players, seat " << c.seat << " wrote (" << x << "," << y << ")";
        }
      }
    }
  }
}

TEST_F(PanelTest, OnePlayerStartLabelWritesTheBoxesAndNoGapColumn) {
  SetAttrKind(AttrKind::kNormal);
  PanelDrawing(1, 1, "   16-30");
  for (int y = 7; y <= 11; ++y) {
    for (const int x : {9, 10, 11, 13, 14, 15, 17, 18, 19}) EXPECT_EQ(CharAt(x, y), 0x20) << x;
    for (int x = 12; x <= 40; x += 4) EXPECT_EQ(CharAt(x, y), kUntouched) << x;
  }
  // One full-block cell of each glyph, to see where it stands.
  EXPECT_EQ(CharAt(23, 7), 0xDB);  // '1'
  EXPECT_EQ(CharAt(25, 8), 0xDB);  // '6'
  EXPECT_EQ(CharAt(29, 9), 0xDB);  // '-'
  EXPECT_EQ(CharAt(33, 7), 0xDB);  // '3'
  EXPECT_EQ(CharAt(37, 8), 0xDB);  // '0'
  EXPECT_EQ(PanelDrawing(1, 1, "   16-30"), FontDrawing(-1, 9, 7, "   16-30"));
}

TEST_F(PanelTest, ThreePlayersSeatThreeDrawsUpwardsFromRow16) {
  SetAttrKind(AttrKind::kNormal);
  PanelDrawing(3, 3, "   16-30");
  for (int y = 1; y <= 16; ++y) {
    for (int x = 34; x <= 36; ++x) {
      EXPECT_NE(CharAt(x, y), kUntouched) << x << "," << y;
      if (y >= 11) {
        EXPECT_EQ(CharAt(x, y), 0x20) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(TextAt(34, 10, 3), "\x20\x20\x20");  // '1', whose stroke lies in row 9
  EXPECT_EQ(TextAt(34, 9, 3), "\xC4\xC4\xC4");
  EXPECT_EQ(TextAt(34, 2, 3), "\xC0\xC4\xD9");   // '0' in rows 2 and 1
  EXPECT_EQ(TextAt(34, 1, 3), "\xDA\xC4\xBF");
  EXPECT_EQ(CharAt(34, 17), kUntouched);
}

TEST_F(PanelTest, ShortTextRewritesOnlyTheFirstPositions) {
  const std::pair<int16_t, int16_t> seats[] = {{2, 2}, {4, 4}};
  for (const auto& [players, seat] : seats) {
    FillScreen();
    DrawPanelText(players, seat, "88888888");
    DrawPanelText(players, seat, "  ");
    const std::vector<uint8_t> got = ScreenCopy();

    FillScreen();
    DrawPanelText(players, seat, "  888888");
    EXPECT_EQ(got, ScreenCopy()) << players << " players, seat " << seat;
  }
}

TEST_F(PanelTest, LineFontSkipsPointAndE) {
  for (int16_t players = 3; players <= 4; ++players) {
    for (int16_t seat = 1; seat <= players; ++seat) {
      EXPECT_EQ(PanelDrawing(players, seat, "E1.2345678"), PanelDrawing(players, seat, "12345678"))
          << players << " players, seat " << seat;
    }
  }
}

TEST_F(PanelTest, BlockPointTakesNoPositionAndNineDigitsStopAtEight) {
  EXPECT_EQ(PanelDrawing(1, 1, "1.2345678"), FontDrawing(-1, 9, 7, "1.2345678"));
  EXPECT_EQ(PanelDrawing(1, 1, "123456789"), FontDrawing(-1, 9, 7, "12345678"));
}

TEST_F(PanelTest, SeatOutsideTheGameDrawsNothing) {
  const std::vector<uint8_t> untouched = PanelDrawing(0, 1, "");
  EXPECT_EQ(PanelDrawing(2, 3, "88"), untouched);
  EXPECT_EQ(PanelDrawing(2, 0, "88"), untouched);
  EXPECT_EQ(PanelDrawing(0, 1, "88"), untouched);
  EXPECT_EQ(PanelDrawing(5, 1, "88"), untouched);
}

}  // namespace
