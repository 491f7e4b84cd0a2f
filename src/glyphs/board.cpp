// The game board drawn at the start of every game: the title band and each
// seat's frame and key legend.
#include <cstdint>
#include <iterator>
#include <string_view>

#include "console/screen.h"
#include "console/title_band.h"
#include "glyphs/panels.h"

static constexpr uint8_t kHorizontalLine = 0xC4;
static constexpr uint8_t kVerticalLine = 0xB3;

// The frame and legend of a line-font panel, relative to its origin (x, y).
// Both frame lines run 16 cells in the reading direction (step_x, step_y),
// the first from (x + first_dx, y + first_dy), the second from
// (x + second_dx, y + second_dy). The legend lies on the first, which is
// beyond the top of the text as its reader sees it.
struct LineFrame {
  uint8_t frame_char;
  int16_t step_x, step_y;
  int16_t first_dx, first_dy;
  int16_t second_dx, second_dy;
};

static constexpr LineFrame kLineFrames[] = {
    // frame char       step x  y   first dx dy  second dx dy
    {kHorizontalLine,   1,  0,     0, -1,       0,  3},  // 0: above and below
    {kVerticalLine,     0,  1,     1,  0,      -3,  0},  // 1: right and left
    {kVerticalLine,     0, -1,    -1,  0,       3,  0},  // 2: left and right
    {kHorizontalLine,  -1,  0,     0,  1,       0, -3},  // 3: below and above
};
static_assert(std::size(kLineFrames) == 4, "orientations 0 to 3");

static constexpr int kLineFrameCells = 16;

static void PutByte(uint8_t byte) {
  PutText(std::string_view(reinterpret_cast<const char*>(&byte), 1));
}

static void PutByteAt(int x, int y, uint8_t byte) {
  GotoXY(static_cast<int16_t>(x), static_cast<int16_t>(y));
  PutByte(byte);
}

// A key letter of a legend: reverse video, then back to normal.
static void PutKeyAt(int x, int y, char key) {
  SetAttrKind(AttrKind::kReverse);
  PutByteAt(x, y, static_cast<uint8_t>(key));
  SetAttrKind(AttrKind::kNormal);
}

// One or two players: "key:", the aim keys and the fire keys as two 2 by 2
// blocks at the left, and frame lines across the window above and below.
static void DrawBlockFrame(int x, int y, std::string_view aim, std::string_view fire) {
  GotoXY(static_cast<int16_t>(x - 8), static_cast<int16_t>(y + 2));
  PutText("key:");
  PutKeyAt(x - 7, y + 3, aim[0]);
  PutKeyAt(x - 6, y + 3, aim[1]);
  PutKeyAt(x - 7, y + 4, aim[2]);
  PutKeyAt(x - 6, y + 4, aim[3]);
  PutKeyAt(x - 4, y + 3, fire[0]);
  PutKeyAt(x - 3, y + 3, fire[1]);
  PutKeyAt(x - 4, y + 4, fire[2]);
  PutKeyAt(x - 3, y + 4, fire[3]);
  DrawRuleLine(static_cast<int16_t>(y - 1));
  DrawRuleLine(static_cast<int16_t>(y + 5));
}

// Three or four players: a frame line on each side of the turned text, the
// keys on the one beyond its top, in reading order, the third cell left as
// frame.
static void DrawLineFrame(int x, int y, int16_t orientation, std::string_view aim,
                          std::string_view fire) {
  const LineFrame& frame = kLineFrames[orientation];
  for (int i = 0; i < kLineFrameCells; ++i) {
    PutByteAt(x + frame.first_dx + i * frame.step_x, y + frame.first_dy + i * frame.step_y,
              frame.frame_char);
    PutByteAt(x + frame.second_dx + i * frame.step_x, y + frame.second_dy + i * frame.step_y,
              frame.frame_char);
  }
  const char keys[4] = {aim[0], aim[1], fire[0], fire[1]};
  const int cells[4] = {0, 1, 3, 4};
  for (int k = 0; k < 4; ++k) {
    PutKeyAt(x + frame.first_dx + cells[k] * frame.step_x,
             y + frame.first_dy + cells[k] * frame.step_y, keys[k]);
  }
}

void DrawBoard(int16_t players) {
  // Only 1 to 4 players have a board; anything else gets the title alone.
  const int16_t seats = players >= 1 && players <= kSeatCount ? players : 0;
  DrawTitleBand();
  for (int16_t s = 1; s <= seats; ++s) {
    const PanelPlace origin = PanelOrigin[seats][s];
    GotoXY(origin.x, origin.y);
    SetAttrKind(AttrKind::kNormal);
    if (seats < 3) {
      DrawBlockFrame(origin.x, origin.y, AimKeys[seats][s], FireKeys[seats][s]);
    } else {
      DrawLineFrame(origin.x, origin.y, PanelOrientation[seats][s], AimKeys[seats][s],
                    FireKeys[seats][s]);
    }
  }
}
