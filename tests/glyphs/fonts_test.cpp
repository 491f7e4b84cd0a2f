// The block font and the line font: every glyph in every orientation, the
// cursor after each character, and the characters the fonts lack.
#include "glyphs/fonts.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/screen.h"
#include "picture.h"
#include "support/block_pictures.h"
#include "support/fresh_program.h"

namespace {

// The upright line glyphs as they look on the screen.
struct LinePicture {
  uint8_t ch;
  // Each row is UTF-8 and must decode to at least two cells, because LineCells reads two from it
  // without checking.
  const char* rows[3];
};

// The space must stay first: SpaceGlyphErasesAnEarlierGlyph takes it as kLinePictures[0].
// EveryGlyphInEveryOrientation fixes the number of entries.
const LinePicture kLinePictures[] = {
    {' ',  {"  ", "  ", "  "}},
    {'0',  {"┌┐", "││", "└┘"}},
    {'1',  {" │", " │", " │"}},
    {'2',  {"┌┐", "┌┘", "└┘"}},
    {'3',  {"┌┐", " ┤", "└┘"}},
    {'4',  {"││", "└┤", " │"}},
    {'5',  {"┌┐", "└┐", "└┘"}},
    {'6',  {"┌┐", "├┐", "└┘"}},
    {'7',  {"┌┐", " │", " │"}},
    {'8',  {"┌┐", "├┤", "└┘"}},
    {'9',  {"┌┐", "└┤", "└┘"}},
    {'-',  {"  ", " ─", "  "}},
    {'=',  {"  ", " ─", " ─"}},
    {'*',  {" ─", " ─", " ─"}},
    {'n',  {"  ", "┌┐", "││"}},
    {'u',  {"  ", "││", "└┘"}},
    {0x01, {"││", "  ", "└┘"}},
};

// A line character by the arms it has: up 1, right 2, down 4, left 8.
const std::pair<uint8_t, int> kLineArms[] = {
    {0x20, 0},      {0xB3, 1 | 4},     {0xC4, 2 | 8},     {0xDA, 2 | 4},
    {0xBF, 4 | 8},  {0xC0, 1 | 2},     {0xD9, 1 | 8},     {0xC3, 1 | 2 | 4},
    {0xB4, 1 | 4 | 8}, {0xC2, 2 | 4 | 8}, {0xC1, 1 | 2 | 8},
};

// An unknown byte fails the test but still returns 0, the arms of a space, so the caller can go on
// and report its other cells.
int ArmsOf(uint8_t cell) {
  for (const auto& [byte, arms] : kLineArms) {
    if (byte == cell) return arms;
  }
  ADD_FAILURE() << "not a line character: " << int{cell};
  return 0;
}

// The inverse of ArmsOf. Each set of arms stands once in the table, and a quarter turn of any
// entry gives another entry, so turned glyphs find their character.
uint8_t CellWithArms(int arms) {
  for (const auto& [byte, cell_arms] : kLineArms) {
    if (cell_arms == arms) return byte;
  }
  ADD_FAILURE() << "no line character with arms " << arms;
  return 0;
}

// A quarter turn clockwise: every arm moves one place round.
uint8_t TurnClockwise(uint8_t cell) {
  const int arms = ArmsOf(cell);
  // Rotates the four arm bits left, with bit 3 coming back as bit 0: 0xD9 has up and left, 9,
  // which becomes 3, up and right, the character 0xC0.
  return CellWithArms(((arms << 1) | (arms >> 3)) & 0xF);
}

// Quarter turns clockwise of each orientation.
const std::pair<int16_t, int> kOrientationTurns[] = {{0, 0}, {1, 1}, {2, 3}, {3, 2}};

// Expected cells: (column, row) to character.
using Cells = std::map<std::pair<int, int>, uint8_t>;

// Spaces inside a glyph are drawn cells too, so the fill must not be 0x20, or the tests could not
// tell a drawn space from a cell left alone.
constexpr uint8_t kUntouched = 0xB0;  // light shade, in no glyph
constexpr uint8_t kUntouchedAttr = 0x01;
constexpr uint8_t kDrawAttr = 0x87;  // the attribute the fonts must use

class FontTest : public FreshProgram {
 protected:
  void FillScreen() {
    // A cell is two bytes, the character at the even offset and its attribute after it.
    for (uint32_t offset = 0; offset < kScreenBytes; offset += 2) {
      sim.WriteScreen(offset, kUntouched);
      sim.WriteScreen(offset + 1, kUntouchedAttr);
    }
    // Set again on each fill, so every drawing starts from blink. The fill's own attribute differs
    // from it, which shows up a cell whose attribute alone was written.
    SetAttrKind(AttrKind::kBlink);
  }

  // Every cell of the screen that differs from `cells` (and from untouched
  // elsewhere), as text; empty when the screen is as expected.
  std::string Differences(const Cells& cells) const {
    // Walks the whole screen rather than the expected cells, so a stray write anywhere is reported
    // as well as a missing one. Expected cells that lie off the screen are not looked at, so
    // callers choose positions where the glyph fits.
    std::string text;
    for (int y = 1; y <= kScreenRows; ++y) {
      for (int x = 1; x <= kScreenColumns; ++x) {
        const auto found = cells.find({x, y});
        const uint8_t ch = found == cells.end() ? kUntouched : found->second;
        const uint8_t attr = found == cells.end() ? kUntouchedAttr : kDrawAttr;
        if (CharAt(x, y) != ch || AttrAt(x, y) != attr) {
          text += "(" + std::to_string(x) + "," + std::to_string(y) + ") has " +
                  std::to_string(CharAt(x, y)) + "/" + std::to_string(AttrAt(x, y)) +
                  " not " + std::to_string(ch) + "/" + std::to_string(attr) + "; ";
        }
      }
    }
    return text;
  }

  // A copy, not a view, because the tests fill and draw again before they compare.
  std::vector<uint8_t> ScreenCopy() const {
    const uint8_t* memory = sim.ScreenMemory();
    return {memory, memory + kScreenBytes};
  }
};

const BlockPicture& BlockPictureOf(uint8_t ch) {
  for (const BlockPicture& picture : kBlockPictures) {
    if (picture.ch == ch) return picture;
  }
  // A reference must be returned even on a miss, so the first picture stands in after the failure
  // is recorded.
  ADD_FAILURE() << "no block picture of " << int{ch};
  return kBlockPictures[0];
}

// The cells of a block glyph with its top-left cell at (x, y).
Cells BlockCells(const BlockPicture& picture, int x, int y) {
  Cells cells;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Blank parts of the picture are expected as written spaces, so all 15 cells of the box
      // count. The gap column to the right is left out and must stay untouched.
      cells[{x + c, y + r}] = picture.rows[r][c] == '#' ? 0xDB : 0x20;
    }
  }
  return cells;
}

// Where an offset (dx, dy) from the cursor goes after quarter turns
// clockwise on the screen (rows count downwards).
std::pair<int, int> Turned(int dx, int dy, int turns) {
  for (int k = 0; k < turns; ++k) {
    // Saved first, because dx is overwritten before dy needs it. One turn takes (1, 2) to (-2, 1);
    // three turns take (2, 0) through (0, 2) and (-2, 0) to (0, -2).
    const int right = dx;
    dx = -dy;
    dy = right;
  }
  return {dx, dy};
}

// The cells of a line glyph turned as a whole, its reader's top-left corner
// at (x, y).
Cells LineCells(const LinePicture& picture, int turns, int x, int y) {
  Cells cells;
  for (int r = 0; r < 3; ++r) {
    const std::vector<uint8_t> row = PictureBytes(picture.rows[r]);
    for (int c = 0; c < 2; ++c) {
      uint8_t cell = row[static_cast<size_t>(c)];
      // The character and its place must both turn. In '7' at one turn, the corner 0xBF at (1, 0)
      // becomes 0xD9 and moves to (0, 1).
      for (int k = 0; k < turns; ++k) cell = TurnClockwise(cell);
      const auto [dx, dy] = Turned(c, r, turns);
      cells[{x + dx, y + dy}] = cell;
    }
  }
  return cells;
}

TEST_F(FontTest, EveryGlyphInEveryOrientation) {
  // The loops below cover just what the tables hold, so a glyph dropped from a table would go
  // untested unnoticed without these counts.
  static_assert(std::size(kBlockPictures) == 18);
  static_assert(std::size(kLinePictures) == 17);
  // Turned glyphs reach up to two cells left of or above the cursor, so the position keeps clear
  // of the screen's edges.
  constexpr int16_t x = 20;
  constexpr int16_t y = 10;

  for (const BlockPicture& picture : kBlockPictures) {
    FillScreen();
    GotoXY(x, y);
    DrawBlockChar(picture.ch);
    EXPECT_EQ(Differences(BlockCells(picture, x, y)), "") << "block " << picture.ch;
    // Three columns of glyph and one of gap.
    EXPECT_EQ(Screen.CursorX, x + 4) << "block " << picture.ch;
    EXPECT_EQ(Screen.CursorY, y) << "block " << picture.ch;
  }

  for (const auto& [orientation, turns] : kOrientationTurns) {
    // A line glyph is two columns wide with no gap, so the cursor's step is (2, 0) turned with the
    // glyph: down 2 for orientation 1, up 2 for 2, left 2 for 3.
    const auto [next_dx, next_dy] = Turned(2, 0, turns);
    for (const LinePicture& picture : kLinePictures) {
      FillScreen();
      GotoXY(x, y);
      DrawLineChar(orientation, picture.ch);
      EXPECT_EQ(Differences(LineCells(picture, turns, x, y)), "")
          << "line " << picture.ch << " orientation " << orientation;
      EXPECT_EQ(Screen.CursorX, x + next_dx) << "line " << picture.ch << " " << orientation;
      EXPECT_EQ(Screen.CursorY, y + next_dy) << "line " << picture.ch << " " << orientation;
    }
  }
}

// The expected cells are written out by hand, a check that does not lean on TurnClockwise and
// Turned as the test above does.
TEST_F(FontTest, SevenInTheFourOrientations) {
  struct Case {
    int16_t orientation;
    int left, top;  // the box, relative to the cursor at (20, 10)
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {0, 0, 0, {"\xDA\xBF", "\x20\xB3", "\x20\xB3"}},
      {1, -2, 0, {"\x20\x20\xBF", "\xC4\xC4\xD9"}},
      {2, 0, -1, {"\xDA\xC4\xC4", "\xC0\x20\x20"}},
      {3, -1, -2, {"\xB3\x20", "\xB3\x20", "\xC0\xD9"}},
  };
  for (const Case& c : cases) {
    Cells cells;
    for (size_t row = 0; row < c.rows.size(); ++row) {
      for (size_t column = 0; column < c.rows[row].size(); ++column) {
        // left and top move the box to where the turned glyph lies: with orientation 2 its top row
        // is 10 - 1 = 9, above the cursor.
        cells[{20 + c.left + static_cast<int>(column), 10 + c.top + static_cast<int>(row)}] =
            static_cast<uint8_t>(c.rows[row][column]);
      }
    }
    FillScreen();
    GotoXY(20, 10);
    DrawLineChar(c.orientation, '7');
    EXPECT_EQ(Differences(cells), "") << "orientation " << c.orientation;
  }
}

TEST_F(FontTest, CharactersOutsideAFontDrawNothingAndStayPut) {
  const uint8_t block_misses[] = {'A', 'N', 'U', 'e', 0x00, 0x02, 0xDB, 0xFF};
  for (const uint8_t ch : block_misses) {
    FillScreen();
    GotoXY(20, 10);
    DrawBlockChar(ch);
    // An empty map expects the whole screen untouched, attributes included.
    EXPECT_EQ(Differences({}), "") << "block " << int{ch};
    EXPECT_EQ(Screen.CursorX, 20);
    EXPECT_EQ(Screen.CursorY, 10);
  }
  // The point is listed here but not among the block misses, since block text draws a mark for it.
  const uint8_t line_misses[] = {'.', 'E', 'A', 'N', 'U', 0x00, 0x02, 0xDB, 0xFF};
  for (int16_t orientation = 0; orientation <= 3; ++orientation) {
    for (const uint8_t ch : line_misses) {
      FillScreen();
      GotoXY(20, 10);
      DrawLineChar(orientation, ch);
      EXPECT_EQ(Differences({}), "") << "line " << int{ch} << " orientation " << orientation;
      EXPECT_EQ(Screen.CursorX, 20);
      EXPECT_EQ(Screen.CursorY, 10);
    }
  }
  // The values just outside 0 to 3. '8' is in the font, so only the orientation can keep it from
  // being drawn.
  for (const int16_t orientation : {int16_t{-1}, int16_t{4}, int16_t{5}}) {
    FillScreen();
    GotoXY(20, 10);
    DrawLineChar(orientation, '8');
    EXPECT_EQ(Differences({}), "") << "orientation " << orientation;
    EXPECT_EQ(Screen.CursorX, 20);
    EXPECT_EQ(Screen.CursorY, 10);
  }
}

TEST_F(FontTest, BlockPointMarksTheGapBelowAndTakesNoPosition) {
  FillScreen();
  GotoXY(5, 10);
  DrawBlockText("12");
  // The reference for the next drawing: two glyphs from column 5 end at 5 + 2 * 4 = 13, with
  // columns 8 and 12 as gaps.
  const std::vector<uint8_t> two = ScreenCopy();
  EXPECT_EQ(Screen.CursorX, 13);
  EXPECT_EQ(Screen.CursorY, 10);
  EXPECT_EQ(CharAt(8, 12), kUntouched);
  EXPECT_EQ(CharAt(12, 12), kUntouched);

  FillScreen();
  GotoXY(5, 10);
  // 'A' is not in the font, so it must leave no hole between the digits.
  DrawBlockText("1A2");
  EXPECT_EQ(ScreenCopy(), two);
  EXPECT_EQ(Screen.CursorX, 13);

  FillScreen();
  GotoXY(5, 10);
  DrawBlockText("1.5");
  Cells cells = BlockCells(BlockPictureOf('1'), 5, 10);
  // The boxes cover columns 5 to 7 and 9 to 11, so they share no key and merge, which keeps
  // existing keys, loses nothing.
  cells.merge(BlockCells(BlockPictureOf('5'), 9, 10));
  // Column 8 is the gap after the '1', and row 10 + 5 = 15 lies just under the five glyph rows.
  cells[{8, 15}] = 0x02;
  EXPECT_EQ(Differences(cells), "");
  EXPECT_EQ(Screen.CursorX, 13);
  EXPECT_EQ(Screen.CursorY, 10);

  FillScreen();
  GotoXY(5, 10);
  DrawBlockText("");
  EXPECT_EQ(Differences({}), "");
}

TEST_F(FontTest, SpaceGlyphErasesAnEarlierGlyph) {
  FillScreen();
  GotoXY(20, 10);
  DrawBlockChar('8');
  // Drawing moved the cursor on, so it has to go back for the space to land on the same box.
  GotoXY(20, 10);
  DrawBlockChar(' ');
  EXPECT_EQ(Differences(BlockCells(BlockPictureOf(' '), 20, 10)), "");
  for (const auto& [orientation, turns] : kOrientationTurns) {
    FillScreen();
    GotoXY(20, 10);
    DrawLineChar(orientation, '8');
    GotoXY(20, 10);
    DrawLineChar(orientation, ' ');
    EXPECT_EQ(Differences(LineCells(kLinePictures[0], turns, 20, 10)), "")  // the space
        << "orientation " << orientation;
  }
}

// Eight characters of a panel: the cells they cover and where they leave
// the cursor.
TEST_F(FontTest, EightCharactersCoverAPanel) {
  struct Case {
    int16_t orientation;  // -1 for the block font
    int16_t x, y;
    // The edges are inclusive.
    int left, right, top, bottom;
    // Eight steps from the start: 9 + 8 * 4 = 41 for the block font, 16 - 8 * 2 = 0 for
    // orientation 2. That row is above the screen, so the cursor must be allowed to leave it after
    // the last glyph.
    int16_t end_x, end_y;
  };
  const Case cases[] = {
      {-1, 9, 7, 9, 39, 7, 11, 41, 7},
      {0, 13, 10, 13, 28, 10, 12, 29, 10},
      {1, 7, 1, 5, 7, 1, 16, 7, 17},
      {2, 34, 16, 34, 36, 1, 16, 34, 0},
      {3, 28, 5, 13, 28, 3, 5, 12, 5},
  };
  for (const Case& c : cases) {
    FillScreen();
    GotoXY(c.x, c.y);
    for (int k = 0; k < 8; ++k) {
      if (c.orientation < 0) {
        DrawBlockChar('8');
      } else {
        DrawLineChar(c.orientation, '8');
      }
    }
    EXPECT_EQ(Screen.CursorX, c.end_x) << "orientation " << c.orientation;
    EXPECT_EQ(Screen.CursorY, c.end_y) << "orientation " << c.orientation;
    for (int y = 1; y <= kScreenRows; ++y) {
      for (int x = 1; x <= kScreenColumns; ++x) {
        // Every fourth column from the start is a gap, the first at 9 + 3 = 12. Columns left of
        // the start give no remainder of 3, and the test of c.left rules them out anyway.
        const bool gap = c.orientation < 0 && (x - c.x) % 4 == 3;
        const bool covered = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom && !gap;
        EXPECT_EQ(CharAt(x, y) != kUntouched, covered)
            << "orientation " << c.orientation << " at (" << x << "," << y << ")";
      }
    }
  }
}

TEST_F(FontTest, LinePointIsSkippedInEveryOrientation) {
  for (int16_t orientation = 0; orientation <= 3; ++orientation) {
    FillScreen();
    GotoXY(20, 10);
    for (const uint8_t ch : {'1', '2'}) DrawLineChar(orientation, ch);
    const std::vector<uint8_t> two = ScreenCopy();
    // Kept now, because the second drawing moves the cursor.
    const std::pair<int, int> end = {Screen.CursorX, Screen.CursorY};

    FillScreen();
    GotoXY(20, 10);
    for (const uint8_t ch : {'1', '.', '2'}) DrawLineChar(orientation, ch);
    EXPECT_EQ(ScreenCopy(), two) << "orientation " << orientation;
    EXPECT_EQ(std::make_pair(int{Screen.CursorX}, int{Screen.CursorY}), end);
  }
}

}  // namespace
