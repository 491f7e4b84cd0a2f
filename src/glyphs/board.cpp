// The game board drawn at the start of every game: the title band and each
// seat's frame and key legend.
#include <cstdint>
#include <string_view>

#include "console/screen.h"
#include "console/title_band.h"
#include "glyphs/panels.h"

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
  for (int k = 0; k < 4; ++k) PutKeyAt(x + BlockAimCells[k].dx, y + BlockAimCells[k].dy, aim[k]);
  for (int k = 0; k < 4; ++k) PutKeyAt(x + BlockFireCells[k].dx, y + BlockFireCells[k].dy, fire[k]);
  DrawRuleLine(static_cast<int16_t>(y - 1));
  DrawRuleLine(static_cast<int16_t>(y + 5));
}

// Three or four players: a frame line on each side of the turned text, the
// keys on the one beyond its top, in reading order, the third cell left as
// frame.
static void DrawLineFrame(int x, int y, int16_t orientation, std::string_view aim,
                          std::string_view fire) {
  const LineFrame& frame = LineFrames[orientation];
  for (int i = 0; i < kLineFrameCells; ++i) {
    PutByteAt(x + frame.first_dx + i * frame.step_x, y + frame.first_dy + i * frame.step_y,
              frame.frame_char);
    PutByteAt(x + frame.second_dx + i * frame.step_x, y + frame.second_dy + i * frame.step_y,
              frame.frame_char);
  }
  const char keys[4] = {aim[0], aim[1], fire[0], fire[1]};
  for (int k = 0; k < 4; ++k) {
    PutKeyAt(x + frame.first_dx + LineLegendCells[k] * frame.step_x,
             y + frame.first_dy + LineLegendCells[k] * frame.step_y, keys[k]);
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
