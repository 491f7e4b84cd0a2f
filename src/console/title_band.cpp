// The title band and the rule lines.
#include "console/title_band.h"

#include <string>

#include "console/screen.h"
#include "console/texts.h"
#include "pc/machine.h"

namespace {

constexpr char kHorizontalLine = '\xC4';

}  // namespace

void DrawTitleBand() {
  // Must come first, since it blanks all rows and puts the attribute back to normal.
  ClearScreen();
  SetAttrKind(AttrKind::kReverse);
  GotoXY(kTitleColumn, 1);
  PutText(BoardTitle);
  SetAttrKind(AttrKind::kNormal);
}

void DrawRuleLine(int16_t row) {
  GotoXY(1, row);
  // Leaves the cursor in column 41 of this row, not on the next.
  PutText(std::string(kWindowColumns, kHorizontalLine));
}
