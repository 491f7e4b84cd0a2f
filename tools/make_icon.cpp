// Writes the desktop icon, gurdo.svg, from the title's block letters: reads
// gurdo-sim's `raw` dump of the title screen on standard input, paints the
// letters in the program's font and look, and draws each lit run of pixels
// as a rectangle on a black square.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "machine/frontend/screen_picture.h"
#include "machine/sim/sim_script.h"

namespace {

// Where the title draws its block letters: rows 2 to 6, left of the "for".
constexpr int kFirstRow = 2;
constexpr int kLastRow = 6;
constexpr int kLastColumn = 22;
constexpr int kMargin = 12;  // pixels of black around the letters
constexpr LookColours kIconColours{0xFF000000, 0xFFAAAAAA, 0xFFFFFFFF};

}  // namespace

int main() {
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
