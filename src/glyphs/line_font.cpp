// The line font: 17 upright glyphs of 2 by 3 box-drawing cells, turned as a
// whole for the seats that read the screen from its left, right or top edge.
#include <cstdint>
#include <iterator>
#include <string_view>

#include "console/screen.h"
#include "glyphs/fonts.h"

struct LineGlyph {
  uint8_t ch;
  uint8_t rows[3][2];  // upright, rows top to bottom, cells left to right
};

static constexpr LineGlyph LineFont[] = {
    // ch     row 1         row 2         row 3
    {' ',  {{0x20, 0x20}, {0x20, 0x20}, {0x20, 0x20}}},
    {'0',  {{0xDA, 0xBF}, {0xB3, 0xB3}, {0xC0, 0xD9}}},
    {'1',  {{0x20, 0xB3}, {0x20, 0xB3}, {0x20, 0xB3}}},
    {'2',  {{0xDA, 0xBF}, {0xDA, 0xD9}, {0xC0, 0xD9}}},
    {'3',  {{0xDA, 0xBF}, {0x20, 0xB4}, {0xC0, 0xD9}}},
    {'4',  {{0xB3, 0xB3}, {0xC0, 0xB4}, {0x20, 0xB3}}},
    {'5',  {{0xDA, 0xBF}, {0xC0, 0xBF}, {0xC0, 0xD9}}},
    {'6',  {{0xDA, 0xBF}, {0xC3, 0xBF}, {0xC0, 0xD9}}},
    {'7',  {{0xDA, 0xBF}, {0x20, 0xB3}, {0x20, 0xB3}}},
    {'8',  {{0xDA, 0xBF}, {0xC3, 0xB4}, {0xC0, 0xD9}}},
    {'9',  {{0xDA, 0xBF}, {0xC0, 0xB4}, {0xC0, 0xD9}}},
    {'-',  {{0x20, 0x20}, {0x20, 0xC4}, {0x20, 0x20}}},
    {'=',  {{0x20, 0x20}, {0x20, 0xC4}, {0x20, 0xC4}}},
    {'*',  {{0x20, 0xC4}, {0x20, 0xC4}, {0x20, 0xC4}}},
    {'n',  {{0x20, 0x20}, {0xDA, 0xBF}, {0xB3, 0xB3}}},
    {'u',  {{0x20, 0x20}, {0xB3, 0xB3}, {0xC0, 0xD9}}},
    {0x01, {{0xB3, 0xB3}, {0x20, 0x20}, {0xC0, 0xD9}}},
};
static_assert(std::size(LineFont) == 17, "the block font without '.' and 'E'");

// What each cell byte becomes when its glyph is turned; turned[o - 1] for
// orientation o.
struct LineTurn {
  uint8_t upright;
  uint8_t turned[3];
};

static constexpr LineTurn kLineTurns[] = {
    // upright  clockwise  counter-clockwise  half turn
    {0x20,    {0x20,      0x20,              0x20}},
    {0xB3,    {0xC4,      0xC4,              0xB3}},
    {0xC4,    {0xB3,      0xB3,              0xC4}},
    {0xDA,    {0xBF,      0xC0,              0xD9}},
    {0xBF,    {0xD9,      0xDA,              0xC0}},
    {0xD9,    {0xC0,      0xBF,              0xDA}},
    {0xC0,    {0xDA,      0xD9,              0xBF}},
    {0xC3,    {0xC2,      0xC1,              0xB4}},
    {0xB4,    {0xC1,      0xC2,              0xC3}},
};

// Where the upright cell of row r and column c (both from 0) lands, relative
// to the cursor: column + r * col_per_row + c * col_per_column, and likewise
// for the row. The glyph's box on the screen starts box_left columns and
// box_top rows from the cursor; the cursor then moves by (next_x, next_y).
struct LinePlacement {
  int16_t col_per_row, col_per_column;
  int16_t row_per_row, row_per_column;
  int16_t box_left, box_top, box_width, box_height;
  int16_t next_x, next_y;
};

static constexpr LinePlacement kLinePlacements[] = {
    // col/r col/c  row/r row/c   left top width height   next x  y
    {0,    1,     1,    0,      0,   0,  2,    3,         2,  0},  // 0 upright
    {-1,   0,     0,    1,      -2,  0,  3,    2,         0,  2},  // 1 clockwise
    {1,    0,     0,    -1,     0,   -1, 3,    2,         0, -2},  // 2 counter-clockwise
    {0,    -1,    -1,   0,      -1,  -2, 2,    3,        -2,  0},  // 3 half turn
};
static_assert(std::size(kLinePlacements) == 4, "orientations 0 to 3");

static constexpr uint8_t TurnCell(uint8_t cell, int16_t orientation) {
  if (orientation == 0) return cell;
  for (const LineTurn& turn : kLineTurns) {
    if (turn.upright == cell) return turn.turned[orientation - 1];
  }
  return cell;  // every byte of the font is in the table
}

// A glyph as it stands on the screen in one orientation, box row by box row.
struct LineBox {
  char rows[3][3];
};

// Every glyph in every orientation, turned once when the program is built:
// the panels of three and four players are redrawn on every pass.
static constexpr int kLineGlyphs = static_cast<int>(std::size(LineFont));
struct TurnedLineFont {
  LineBox boxes[4][kLineGlyphs];
};

static constexpr TurnedLineFont TurnLineFont() {
  TurnedLineFont font{};
  for (int16_t orientation = 0; orientation < 4; ++orientation) {
    const LinePlacement& place = kLinePlacements[orientation];
    for (int g = 0; g < kLineGlyphs; ++g) {
      LineBox& box = font.boxes[orientation][g];
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 2; ++c) {
          const int column = r * place.col_per_row + c * place.col_per_column - place.box_left;
          const int row = r * place.row_per_row + c * place.row_per_column - place.box_top;
          box.rows[row][column] = static_cast<char>(TurnCell(LineFont[g].rows[r][c], orientation));
        }
      }
    }
  }
  return font;
}

static constexpr TurnedLineFont kTurnedLineFont = TurnLineFont();

// Each byte's glyph index in LineFont, or -1 for a character the font lacks.
struct LineGlyphIndex {
  int8_t of[256];
};

static constexpr LineGlyphIndex IndexLineFont() {
  LineGlyphIndex index{};
  for (int8_t& entry : index.of) entry = -1;
  for (int g = 0; g < kLineGlyphs; ++g) index.of[LineFont[g].ch] = static_cast<int8_t>(g);
  return index;
}

static constexpr LineGlyphIndex kLineGlyphIndex = IndexLineFont();

void DrawLineChar(int16_t orientation, uint8_t ch) {
  if (orientation < 0 || orientation > 3) return;
  const int glyph = kLineGlyphIndex.of[ch];
  if (glyph < 0) return;
  const LinePlacement& place = kLinePlacements[orientation];
  const LineBox& box = kTurnedLineFont.boxes[orientation][glyph];
  const int16_t x = Screen.CursorX;
  const int16_t y = Screen.CursorY;
  for (int row = 0; row < place.box_height; ++row) {
    GotoXY(static_cast<int16_t>(x + place.box_left), static_cast<int16_t>(y + place.box_top + row));
    PutText(std::string_view(box.rows[row], static_cast<size_t>(place.box_width)));
  }
  GotoXY(static_cast<int16_t>(x + place.next_x), static_cast<int16_t>(y + place.next_y));
}
