// The canvas picture: RGBA bytes in ImageData's order, painted anew exactly
// where what the window shows has changed.
#include "frontends/page/canvas_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Checks first how pixels are packed into bytes, then how the picture tracks change. The fixture
// holds a text screen of character and attribute byte pairs; a test edits cells, calls Update with
// a blink phase, then reads pixels or the changed rectangle. Update compares with what it last
// painted, so the steps within a test build on one another and their order matters.
constexpr LookColours kColours{0xFF102030, 0xFF405060, 0xFF708090};

// Alpha moves from a pixel's top byte to the last of its four: 0x80A1B2C3 becomes A1 B2 C3 80.
TEST(RgbaForPixels, PutsRedGreenBlueAlphaInThatOrder) {
  const uint32_t pixels[] = {0xFF102030, 0x80A1B2C3, 0x00000000};
  uint8_t rgba[12];
  RgbaForPixels(pixels, 3, rgba);
  const uint8_t expected[12] = {0x10, 0x20, 0x30, 0xFF, 0xA1, 0xB2, 0xC3, 0x80, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(rgba, expected, sizeof rgba), 0);
}

class CanvasPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int offset = 0; offset < kScreenBytes; offset += 2) {
      screen_[offset] = ' ';
      screen_[offset + 1] = 0x07;
    }
  }
  void SetCell(int column, int row, uint8_t character, uint8_t attribute) {
    screen_[(row * kScreenColumns + column) * 2] = character;
    screen_[(row * kScreenColumns + column) * 2 + 1] = attribute;
  }
  // The RGBA bytes of the picture's pixel at (x, y).
  const uint8_t* Pixel(int x, int y) const {
    return picture_->RgbaBytes() + (y * kPictureWidth + x) * 4;
  }

  // The cells Changed() covers, as "column,row widthxheight".
  std::string ChangedCells() const {
    // Whole-number division gives cells only because the rectangle is expected to lie on cell
    // edges; a part of a cell would be rounded away.
    const PictureRect rect = picture_->Changed();
    return std::to_string(rect.x / kGlyphWidth) + "," + std::to_string(rect.y / kGlyphHeight) +
           " " + std::to_string(rect.width / kGlyphWidth) + "x" +
           std::to_string(rect.height / kGlyphHeight);
  }
  // Ink is any pixel whose red byte differs from the dark colour's 0x10, so this suits normal
  // cells; the lit paper of a reverse cell would count as ink.
  bool CellHasInk(int column, int row) const {
    for (int y = 0; y < kGlyphHeight; ++y) {
      for (int x = 0; x < kGlyphWidth; ++x) {
        if (Pixel(column * kGlyphWidth + x, row * kGlyphHeight + y)[0] != 0x10) return true;
      }
    }
    return false;
  }

  uint8_t screen_[kScreenBytes] = {};
  std::unique_ptr<CanvasPicture> picture_ = std::make_unique<CanvasPicture>(kColours);
};

TEST_F(CanvasPictureTest, PaintsTheWindowInTheLook) {
  SetCell(0, 0, 0xDB, 0x07);  // full block, normal
  SetCell(1, 0, 0xDB, 0x0F);  // bright
  SetCell(2, 0, ' ', 0x70);   // reverse blank
  ASSERT_TRUE(picture_->Update(screen_, true));
  const uint8_t normal[] = {0x40, 0x50, 0x60, 0xFF};
  const uint8_t bright[] = {0x70, 0x80, 0x90, 0xFF};
  const uint8_t dark[] = {0x10, 0x20, 0x30, 0xFF};
  EXPECT_EQ(std::memcmp(Pixel(3, 5), normal, 4), 0);
  EXPECT_EQ(std::memcmp(Pixel(kGlyphWidth + 3, 5), bright, 4), 0);
  EXPECT_EQ(std::memcmp(Pixel(2 * kGlyphWidth + 3, 5), normal, 4), 0);
  // An untouched blank, as SetUp left it, shows the dark paper.
  EXPECT_EQ(std::memcmp(Pixel(3 * kGlyphWidth + 3, 5), dark, 4), 0);
}

TEST_F(CanvasPictureTest, PaintsAgainOnlyWhenTheWindowLooksDifferent) {
  SetCell(5, 5, 'A', 0x07);
  ASSERT_TRUE(picture_->Update(screen_, true));
  EXPECT_FALSE(picture_->Update(screen_, true));
  EXPECT_FALSE(picture_->Update(screen_, false));  // nothing blinks
  EXPECT_FALSE(picture_->ShowsBlinkingCells());

  SetCell(60, 20, 'Z', 0x70);  // outside the window
  EXPECT_FALSE(picture_->Update(screen_, false));

  SetCell(39, 15, 'B', 0x07);  // the window's last cell
  EXPECT_TRUE(picture_->Update(screen_, false));
  EXPECT_EQ(ChangedCells(), "39,15 1x1");

  // Two separate cells give one rectangle around both: columns 2 to 7 and rows 1 to 3, so 6x3 from
  // 2,1.
  SetCell(2, 3, 'C', 0x07);
  SetCell(7, 1, 'D', 0x07);
  EXPECT_TRUE(picture_->Update(screen_, false));
  EXPECT_EQ(ChangedCells(), "2,1 6x3");

  // 0x87 is 0x07 plus the blink bit 0x80. With the phase off, the letter disappears.
  SetCell(5, 5, 'A', 0x87);  // the same letter, now blinking
  EXPECT_TRUE(picture_->Update(screen_, false));
  EXPECT_EQ(ChangedCells(), "5,5 1x1");
  EXPECT_TRUE(picture_->ShowsBlinkingCells());
  EXPECT_FALSE(CellHasInk(5, 5));  // blinked off
  EXPECT_FALSE(picture_->Update(screen_, false));
  // The screen bytes are the same; only the phase differs from the last call.
  EXPECT_TRUE(picture_->Update(screen_, true));  // the blink phase shows
  EXPECT_TRUE(CellHasInk(5, 5));
}

}  // namespace
