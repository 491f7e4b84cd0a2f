// Writes the desktop icon from the title's block letters: reads gurdo-sim's
// `raw` dump of the title screen on standard input, paints the letters in
// the program's font and look, and draws each lit run of pixels as a
// rectangle on a black square, gurdo.svg on standard output. Given a folder
// and sizes, it also writes SIZExSIZE/apps/gurdo.png there for each: the
// letters' blocks at a whole number of pixels each, so that every stroke is
// sharp.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "pc/pixels/screen_picture.h"
#include "pc/sim/sim_script.h"

namespace {

// Where the title draws its block letters: rows 2 to 6, left of the "for".
constexpr int kFirstRow = 2;
constexpr int kLastRow = 6;
constexpr int kLastColumn = 22;
constexpr int kMargin = 12;  // pixels of black around the letters
constexpr LookColours kIconColours{0xFF000000, 0xFFAAAAAA, 0xFFFFFFFF};

// A letter block is a cell: as wide as one unit of the PNG's grid and two
// high, as the 8x16 cell is.
constexpr int kCellUnitsHigh = 2;

// The block letters as lit cells, row by row, cut to their bounding box.
struct LetterCells {
  int columns = 0;
  int rows = 0;
  std::vector<bool> lit;
  bool Lit(int column, int row) const { return lit[row * columns + column]; }
};

// The cells of the letters; false when a cell is neither wholly lit nor
// wholly dark (the letters would not be blocks).
bool FindLetterCells(const std::vector<uint32_t>& picture, int min_x, int max_x, int min_y,
                     int max_y, LetterCells& cells) {
  if ((max_x - min_x + 1) % kGlyphWidth != 0 || (max_y - min_y + 1) % kGlyphHeight != 0) return false;
  cells.columns = (max_x - min_x + 1) / kGlyphWidth;
  cells.rows = (max_y - min_y + 1) / kGlyphHeight;
  cells.lit.assign(static_cast<size_t>(cells.columns) * cells.rows, false);
  for (int row = 0; row < cells.rows; ++row) {
    for (int column = 0; column < cells.columns; ++column) {
      int lit = 0;
      for (int y = 0; y < kGlyphHeight; ++y) {
        for (int x = 0; x < kGlyphWidth; ++x) {
          const uint32_t pixel = picture[(min_y + row * kGlyphHeight + y) * kPictureWidth + min_x +
                                         column * kGlyphWidth + x];
          if (pixel != kIconColours.dark) ++lit;
        }
      }
      if (lit != 0 && lit != kGlyphWidth * kGlyphHeight) return false;
      cells.lit[row * cells.columns + column] = lit != 0;
    }
  }
  return true;
}

void PutBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutBigEndian(out, static_cast<uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// An 8-bit RGBA PNG of side x side pixels (0xAARRGGBB, row by row).
std::string EncodePng(const std::vector<uint32_t>& pixels, int side) {
  std::string rows;
  for (int y = 0; y < side; ++y) {
    rows += '\0';  // no filter
    for (int x = 0; x < side; ++x) {
      const uint32_t argb = pixels[y * side + x];
      for (const int shift : {16, 8, 0, 24}) rows += static_cast<char>((argb >> shift) & 0xFF);
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
            reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()), 9);
  packed.resize(packed_size);
  std::string header;
  PutBigEndian(header, static_cast<uint32_t>(side));
  PutBigEndian(header, static_cast<uint32_t>(side));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  std::string png = "\x89PNG\r\n\x1A\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  return png;
}

// The icon at side x side pixels: a black square with rounded corners
// (transparent outside them), the letters centred on it, each cell `unit`
// pixels wide and twice that high: the largest unit that leaves a margin
// of a thirty-second of the side at least. 0 when the letters do not fit.
int IconUnit(const LetterCells& cells, int side) {
  const int room = side - 2 * std::max(1, side / 32);
  return std::min(room / cells.columns, room / (cells.rows * kCellUnitsHigh));
}

std::vector<uint32_t> DrawIcon(const LetterCells& cells, int side, int unit) {
  constexpr uint32_t kClear = 0x00000000;
  std::vector<uint32_t> pixels(static_cast<size_t>(side) * side, kClear);
  // The corners' radius as in the SVG; a pixel is in when its centre is.
  const double radius = side / 12.0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const double dx = std::max({radius - (x + 0.5), (x + 0.5) - (side - radius), 0.0});
      const double dy = std::max({radius - (y + 0.5), (y + 0.5) - (side - radius), 0.0});
      if (dx * dx + dy * dy <= radius * radius) pixels[y * side + x] = kIconColours.dark;
    }
  }
  const int cell_width = unit;
  const int cell_height = unit * kCellUnitsHigh;
  const int left = (side - cells.columns * cell_width) / 2;
  const int top = (side - cells.rows * cell_height) / 2;
  for (int y = 0; y < cells.rows * cell_height; ++y) {
    for (int x = 0; x < cells.columns * cell_width; ++x) {
      if (cells.Lit(x / cell_width, y / cell_height)) {
        pixels[(top + y) * side + left + x] = kIconColours.normal;
      }
    }
  }
  return pixels;
}

bool WritePngs(const LetterCells& cells, const std::filesystem::path& folder, int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    const int side = std::atoi(argv[i]);
    const int unit = side > 0 ? IconUnit(cells, side) : 0;
    if (unit < 1) {
      std::cerr << "make_icon: the letters do not fit in " << argv[i] << " pixels\n";
      return false;
    }
    const std::filesystem::path file =
        folder / (std::to_string(side) + "x" + std::to_string(side)) / "apps" / "gurdo.png";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << EncodePng(DrawIcon(cells, side, unit), side);
    if (!out.flush()) {
      std::cerr << "make_icon: cannot write " << file << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> screen(kScreenBytes, 0);
  if (!ScreenFromRawDump(text, screen.data())) {
    std::cerr << "make_icon: no raw screen dump on standard input\n";
    return 1;
  }
  std::vector<uint32_t> picture(kPictureWidth * kPictureHeight);
  PaintScreen(screen.data(), true, kIconColours, picture.data());

  // The lit pixels' bounding box within the letters' cells.
  const int top = kFirstRow * kGlyphHeight;
  const int bottom = (kLastRow + 1) * kGlyphHeight;
  const int right = (kLastColumn + 1) * kGlyphWidth;
  int min_x = right, max_x = -1, min_y = bottom, max_y = -1;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < right; ++x) {
      if (picture[y * kPictureWidth + x] == kIconColours.dark) continue;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  }
  if (max_x < 0) {
    std::cerr << "make_icon: the title shows no block letters\n";
    return 1;
  }
  if (argc > 1) {
    LetterCells cells;
    if (!FindLetterCells(picture, min_x, max_x, min_y, max_y, cells)) {
      std::cerr << "make_icon: the title's letters are not whole blocks\n";
      return 1;
    }
    if (!WritePngs(cells, argv[1], argc, argv)) return 1;
  }
  const int width = max_x - min_x + 1;
  const int height = max_y - min_y + 1;
  const int side = std::max(width, height) + 2 * kMargin;
  const int left = (side - width) / 2;
  const int up = (side - height) / 2;
  std::printf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  std::printf("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
              "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n", side, side);
  std::printf("  <rect width=\"%d\" height=\"%d\" rx=\"%d\" fill=\"#000000\"/>\n", side, side,
              side / 12);
  std::printf("  <g fill=\"#%06X\">\n", kIconColours.normal & 0xFFFFFF);
  // Runs of lit pixels, each grown downwards while the rows below repeat it.
  struct Run {
    int x, end, y, rows;
  };
  std::vector<Run> runs;
  std::vector<Run> open;
  for (int y = min_y; y <= max_y + 1; ++y) {
    std::vector<Run> row;
    for (int x = min_x; y <= max_y && x <= max_x;) {
      if (picture[y * kPictureWidth + x] == kIconColours.dark) {
        ++x;
        continue;
      }
      int end = x;
      while (end <= max_x && picture[y * kPictureWidth + end] != kIconColours.dark) ++end;
      row.push_back({x, end, y, 1});
      x = end;
    }
    for (Run& run : row) {
      for (const Run& above : open) {
        if (above.x == run.x && above.end == run.end) run = {above.x, above.end, above.y, above.rows + 1};
      }
    }
    for (const Run& above : open) {
      const bool continued = std::any_of(row.begin(), row.end(), [&](const Run& run) {
        return run.x == above.x && run.end == above.end;
      });
      if (!continued) runs.push_back(above);
    }
    open = row;
  }
  for (const Run& run : runs) {
    std::printf("    <rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"/>\n", left + run.x - min_x,
                up + run.y - min_y, run.end - run.x, run.rows);
  }
  std::printf("  </g>\n</svg>\n");
  return 0;
}
