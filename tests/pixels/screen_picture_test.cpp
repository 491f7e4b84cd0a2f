// The screen as pixels: each cell's glyph in the monochrome look, and the
// font against the VGA console fonts it was made from.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/pixels/screen_picture.h"
#include "pc/text/cp437.h"

namespace {

constexpr LookColours kColours{0xFF000000, 0xFFAAAAAA, 0xFFFFFFFF};
constexpr uint32_t kDark = 0xFF000000, kNormal = 0xFFAAAAAA, kBright = 0xFFFFFFFF;

struct Picture {
  std::vector<uint8_t> screen = std::vector<uint8_t>(kScreenBytes, 0);
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kPictureWidth * kPictureHeight, 0x12345678);

  void Put(int column, int row, uint8_t character, uint8_t attribute) {
    screen[(row * kScreenColumns + column) * 2] = character;
    screen[(row * kScreenColumns + column) * 2 + 1] = attribute;
  }
  void Paint(bool blink_on) { PaintScreen(screen.data(), blink_on, kColours, pixels.data()); }
  uint32_t At(int column, int row, int x, int y) const {
    return pixels[(row * kGlyphHeight + y) * kPictureWidth + column * kGlyphWidth + x];
  }
  // The cell's pixels as 16 rows of '#' (ink) and '.' (paper), given the two.
  std::string Cell(int column, int row, uint32_t ink, uint32_t paper) const {
    std::string out;
    for (int y = 0; y < kGlyphHeight; ++y) {
      for (int x = 0; x < kGlyphWidth; ++x) {
        const uint32_t p = At(column, row, x, y);
        out += p == ink ? '#' : p == paper ? '.' : '?';
      }
      out += '\n';
    }
    return out;
  }
};

std::string GlyphPicture(const uint8_t* rows, int underline_row = -1) {
  std::string out;
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      out += (y == underline_row || (rows[y] & (0x80 >> x))) ? '#' : '.';
    }
    out += '\n';
  }
  return out;
}


std::string AllLit() {
  std::string out;
  for (int y = 0; y < kGlyphHeight; ++y) out += std::string(kGlyphWidth, '#') + '\n';
  return out;
}
std::string AllDark() {
  std::string out;
  for (int y = 0; y < kGlyphHeight; ++y) out += std::string(kGlyphWidth, '.') + '\n';
  return out;
}

// What a cell must look like: the glyph drawn, its ink and paper, and
// whether the underline row is lit.
struct CellCase {
  const char* what;
  uint8_t character;
  uint8_t attribute;
  bool blink_on;
  uint8_t glyph;
  uint32_t ink;
  uint32_t paper;
  bool underline;
};

const CellCase kCellCases[] = {
    {"normal", 'A', 0x07, true, 'A', kNormal, kDark, false},
    {"bright", 'A', 0x0F, true, 'A', kBright, kDark, false},
    {"underline", 'g', 0x01, true, 'g', kNormal, kDark, true},
    {"bright underline", 'g', 0x09, true, 'g', kBright, kDark, true},
    {"reverse", 'A', 0x70, true, 'A', kDark, kNormal, false},
    {"hidden", 'A', 0x00, true, ' ', kNormal, kDark, false},
    {"blinking, shown", 'A', 0x87, true, 'A', kNormal, kDark, false},
    {"blinking, blinked off", 'A', 0x87, false, ' ', kNormal, kDark, false},
    {"blinking reverse, shown", 'A', 0xF0, true, 'A', kDark, kNormal, false},
    {"blinking reverse, off: the bar stays", 'A', 0xF0, false, ' ', kDark, kNormal, false},
    {"blinking underline, off: no line", 'A', 0x81, false, ' ', kNormal, kDark, false},
    {"no blink bit: no blinking", 'A', 0x07, false, 'A', kNormal, kDark, false},
    {"full block", 0xDB, 0x07, true, 0xDB, kNormal, kDark, false},
    {"box line", 0xC4, 0x07, true, 0xC4, kNormal, kDark, false},
};

TEST(ScreenPicture, EachCellShowsItsGlyphInItsLook) {
  for (const CellCase& c : kCellCases) {
    SCOPED_TRACE(c.what);
    Picture picture;
    picture.Put(7, 5, c.character, c.attribute);
    picture.Paint(c.blink_on);
    EXPECT_EQ(picture.Cell(7, 5, c.ink, c.paper),
              GlyphPicture(PcFont[c.glyph], c.underline ? kUnderlineRow : -1));
  }
}

TEST(ScreenPicture, BlankAndFullBlock) {
  Picture picture;
  picture.Put(0, 0, ' ', 0x07);
  picture.Put(1, 0, 0x00, 0x07);
  picture.Put(2, 0, 0xDB, 0x07);
  picture.Put(3, 0, ' ', 0x70);  // a reverse blank is a lit bar
  picture.Paint(true);
  EXPECT_EQ(picture.Cell(0, 0, kNormal, kDark), AllDark());
  EXPECT_EQ(picture.Cell(1, 0, kNormal, kDark), AllDark());
  EXPECT_EQ(picture.Cell(2, 0, kNormal, kDark), AllLit());
  EXPECT_EQ(picture.Cell(3, 0, kNormal, kDark), AllLit());
}

// Every cell lands in its own place: a distinct glyph in each cell of the
// window, and only the window (the rest of the 80x25 screen is not drawn).
TEST(ScreenPicture, CellsInTheirPlaces) {
  Picture picture;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      picture.Put(column, row, 0xDB, 0x07);  // outside the window: must not show
    }
  }
  for (int row = 0; row < kWindowRows; ++row) {
    for (int column = 0; column < kWindowColumns; ++column) {
      picture.Put(column, row, static_cast<uint8_t>('!' + (row * 7 + column) % 90), 0x07);
    }
  }
  picture.Paint(true);
  for (int row = 0; row < kWindowRows; ++row) {
    for (int column = 0; column < kWindowColumns; ++column) {
      SCOPED_TRACE(testing::Message() << "column " << column << ", row " << row);
      const uint8_t character = static_cast<uint8_t>('!' + (row * 7 + column) % 90);
      ASSERT_EQ(picture.Cell(column, row, kNormal, kDark), GlyphPicture(PcFont[character]));
    }
  }
}

TEST(ScreenPicture, LooksByName) {
  ASSERT_NE(FindLook("grey"), nullptr);
  EXPECT_EQ(FindLook("grey")->normal, kNormal);
  EXPECT_EQ(FindLook(kLooks[0].name), FindLook("grey"));  // grey is the default
  for (const char* name : {"green", "amber", "lcd"}) {
    SCOPED_TRACE(name);
    const LookColours* look = FindLook(name);
    ASSERT_NE(look, nullptr);
    // Dark, normal and bright must be three colours, or cells vanish.
    EXPECT_NE(look->dark, look->normal);
    EXPECT_NE(look->dark, look->bright);
    EXPECT_NE(look->normal, look->bright);
  }
  EXPECT_EQ(FindLook("purple"), nullptr);
  EXPECT_EQ(FindLook(""), nullptr);
}

// --- The font against its sources --------------------------------------

struct PsfFont {
  std::vector<std::array<uint8_t, kGlyphHeight>> glyphs;
  std::map<char32_t, int> glyph_of;  // first glyph given to each code point
};

std::optional<PsfFont> ReadPsf(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  int got;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + got);
  gzclose(file);
  if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04 || data[3] != kGlyphHeight) return std::nullopt;
  const int count = (data[2] & 1) ? 512 : 256;
  PsfFont font;
  size_t pos = 4;
  for (int i = 0; i < count; ++i, pos += kGlyphHeight) {
    std::array<uint8_t, kGlyphHeight> glyph;
    std::memcpy(glyph.data(), &data[pos], kGlyphHeight);
    font.glyphs.push_back(glyph);
  }
  for (int i = 0; i < count && pos + 1 < data.size(); ++i) {
    bool in_sequence = false;
    for (;;) {
      const char32_t value = data[pos] | (data[pos + 1] << 8);
      pos += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) in_sequence = true;
      else if (!in_sequence) font.glyph_of.emplace(value, i);
    }
  }
  return font;
}

// Each byte draws the glyph its character has in FullGreek-VGA16, else in
// Uni2-VGA16 (the second draws triangles as arrows and double lines as
// single ones, so the first goes first); the right and left pointers are
// that family's right and left triangles.
TEST(PcFont, EveryGlyphAsInTheConsoleFonts) {
  const std::string dir = "/usr/share/consolefonts/";
  const auto greek = ReadPsf(dir + "FullGreek-VGA16.psf.gz");
  const auto uni2 = ReadPsf(dir + "Uni2-VGA16.psf.gz");
  if (!greek || !uni2) GTEST_SKIP() << "console-setup-linux's VGA fonts are not installed";
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << byte);
    char32_t point = Cp437ToUnicode(static_cast<uint8_t>(byte));
    if (point == 0x25BA) point = 0x25B6;
    if (point == 0x25C4) point = 0x25C0;
    const PsfFont& source = greek->glyph_of.count(point) ? *greek : *uni2;
    ASSERT_TRUE(source.glyph_of.count(point)) << "no glyph for U+" << std::hex << static_cast<uint32_t>(point);
    EXPECT_EQ(GlyphPicture(PcFont[byte]), GlyphPicture(source.glyphs[source.glyph_of.at(point)].data()));
  }
}

// Different characters never share a picture: the arrows and the triangles,
// the single and the double lines are told apart. Only the blanks match.
TEST(PcFont, DifferentCharactersLookDifferent) {
  std::map<std::string, int> byte_of_picture;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string picture = GlyphPicture(PcFont[byte]);
    const auto [it, fresh] = byte_of_picture.emplace(picture, byte);
    if (fresh) continue;
    const bool both_blank = picture == AllDark();
    EXPECT_TRUE(both_blank) << "bytes 0x" << std::hex << it->second << " and 0x" << byte
                            << " share a glyph:\n" << picture;
  }
  EXPECT_EQ(GlyphPicture(PcFont[0x00]), AllDark());
  EXPECT_EQ(GlyphPicture(PcFont[0x20]), AllDark());
  EXPECT_EQ(GlyphPicture(PcFont[0xFF]), AllDark());
  EXPECT_EQ(GlyphPicture(PcFont[0xDB]), AllLit());
}

}  // namespace
