// The desktop icon's PNGs: each decodes to its size, and shows the title's
// block letters as gurdo-sim draws them, each block a whole number of
// pixels wide and twice that high, on black, with no other colours: every
// stroke sharp.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/tmux_session.h"  // ReadFileText
#include "window/real_window.h"     // SimulatedScreen

namespace {

// Each size names its own folder, such as 48x48, and is also the width and height the PNG inside
// must have.
constexpr int kIconSizes[] = {32, 48, 64, 128, 256};
// These use the 0xAARRGGBB layout DecodePng writes and are compared whole, so a see-through pixel
// counts as clear only if its colour bytes are zero too.
constexpr uint32_t kLetter = 0xFFAAAAAA;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kClear = 0x00000000;

// The smallest box around the points taken.
struct Box {
  // The edges start inside out, so the first point taken replaces all four.
  int left = INT_MAX;
  int right = -1;
  int top = INT_MAX;
  int bottom = -1;
  void Take(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  // Relies on the points having no negative x.
  bool Empty() const { return right < 0; }
  // Both edges belong to the box: columns 3 to 5 are 3 wide.
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// Needs four bytes from `at` on. The cast stops a byte of 0x80 or more from being sign-extended
// over the bytes already gathered.
uint32_t BigEndian(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// An 8-bit RGBA PNG without filters, as 0xAARRGGBB pixels; false when it is
// anything else or damaged.
bool DecodePng(const std::string& png, int& width, int& height, std::vector<uint32_t>& pixels) {
  if (png.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) return false;
  std::string packed;
  bool header = false;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes are the
  // least that can follow.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = BigEndian(png, at);
    if (at + 12 + length > png.size()) return false;
    const std::string type = png.substr(at + 4, 4);
    const std::string data = png.substr(at + 8, length);
    // The CRC covers the type and the data but not the length.
    const std::string body = png.substr(at + 4, 4 + length);
    if (crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())) !=
        BigEndian(png, at + 8 + length)) {
      return false;
    }
    if (type == "IHDR") {
      width = static_cast<int>(BigEndian(data, 0));
      height = static_cast<int>(BigEndian(data, 4));
      // The explicit 5 keeps the zero bytes, where a plain literal would end at the first.
      header = data.substr(8, 5) == std::string("\x08\x06\x00\x00\x00", 5);
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // unpacking.
      packed += data;
    }
    at += 12 + length;
  }
  if (!header) return false;
  // Each row opens with its filter byte: 32 pixels take 129 bytes.
  const size_t row_bytes = 1 + 4 * static_cast<size_t>(width);
  std::string rows(row_bytes * height, '\0');
  // Goes in as the room available and comes back as the bytes written, so rows that come out too
  // short are caught as well.
  uLongf rows_size = static_cast<uLongf>(rows.size());
  if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &rows_size,
                 reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      rows_size != rows.size()) {
    return false;
  }
  pixels.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    if (rows[y * row_bytes] != 0) return false;
    for (int x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const uint8_t*>(&rows[y * row_bytes + 1 + 4 * x]);
      // The file holds red, green, blue, alpha; AA AA AA FF becomes 0xFFAAAAAA.
      pixels[y * width + x] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
  }
  return true;
}

TEST(Icon, EachSizeShowsTheBlockLettersInWholePixels) {
  // The title's block letters, as cells lit by a full block.
  const std::vector<uint8_t> title = SimulatedScreen("wait 40\n");
  Box letters;
  for (int row = 2; row <= 6; ++row) {
    for (int column = 0; column <= 22; ++column) {
      // A cell is two bytes, the character first, hence the doubling.
      if (title[(row * kScreenColumns + column) * 2] == 0xDB) letters.Take(column, row);
    }
  }
  ASSERT_FALSE(letters.Empty()) << "no block letters on the title";
  const int columns = letters.Width();
  const int rows = letters.Height();
  // Counts cells from the top left corner of the letters' box, not of the screen.
  const auto lit = [&](int column, int row) {
    return title[((letters.top + row) * kScreenColumns + letters.left + column) * 2] == 0xDB;
  };
  for (const int size : kIconSizes) {
    SCOPED_TRACE(testing::Message() << size << " pixels");
    const std::string path = std::string(GURDO_ICON_DIR) + "/" + std::to_string(size) + "x" +
                             std::to_string(size) + "/apps/gurdo.png";
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(DecodePng(ReadFileText(path), width, height, pixels)) << path;
    ASSERT_EQ(width, size);
    ASSERT_EQ(height, size);
    // The letters' pixels and their box.
    Box shown;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const uint32_t pixel = pixels[y * size + x];
        ASSERT_TRUE(pixel == kLetter || pixel == kBlack || pixel == kClear)
            << "a blended pixel at " << x << "," << y;
        if (pixel == kLetter) shown.Take(x, y);
      }
    }
    ASSERT_FALSE(shown.Empty()) << "no letters";
    const int left = shown.left;
    const int right = shown.right;
    const int top = shown.top;
    const int bottom = shown.bottom;
    const int box_width = shown.Width();
    const int box_height = shown.Height();
    // Checked before dividing, so that `unit` is exact and at least 1.
    ASSERT_EQ(box_width % columns, 0) << "the blocks are not whole pixels wide";
    const int unit = box_width / columns;
    ASSERT_EQ(box_height, rows * 2 * unit) << "the blocks are not twice as high as wide";
    // An odd number of spare pixels cannot be halved, so the margins may differ by one.
    EXPECT_LE(std::abs(left - (size - 1 - right)), 1) << "not centred across";
    EXPECT_LE(std::abs(top - (size - 1 - bottom)), 1) << "not centred up and down";
    // The left edge at mid-height must be opaque black; clear does not pass here.
    EXPECT_EQ(pixels[(size / 2) * size], kBlack) << "no black square behind the letters";
    // Nearest-neighbour from the letters' cells, pixel for pixel.
    int wrong = 0;
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) {
        // With a unit of 2, pixels 4 and 5 across fall in column 2, and pixels 4 to 7 down in row
        // 1.
        const bool expected = lit((x - left) / unit, (y - top) / (2 * unit));
        // Gaps count as well as strokes, and one total is reported instead of a failure per pixel.
        if ((pixels[y * size + x] == kLetter) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels unlike the title's letters";
  }
}

}  // namespace
