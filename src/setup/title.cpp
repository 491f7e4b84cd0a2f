// The title screen: the reverse title band and the logo "Gurdo" in block
// letters built like seven-segment digits, with "for 95/100/200 LX".
#include <string_view>

#include "console/screen.h"
#include "setup/menu.h"

namespace {

inline constexpr std::string_view TitleBandStart = "= Gurdo for LX ver 1.02 =   ";
static_assert(TitleBandStart.size() + CreditText.size() == 40);

inline constexpr char kBlock = '\xDB';
inline constexpr int kLogoLetterCount = 5;
inline constexpr int kLetterWidth = 3;
inline constexpr int kLetterHeight = 5;
// Letters three columns wide with one blank column between them.
inline constexpr int kLogoWidth = kLogoLetterCount * (kLetterWidth + 1) - 1;
static_assert(kLogoWidth == 19);  // columns 4 to 22

// The lit segments of each letter, as on a seven-segment display.
struct LogoLetter {
  char letter;
  bool top;
  bool upper_right;
  bool lower_right;
  bool bottom;
  bool lower_left;
  bool upper_left;
  bool middle;
};

const LogoLetter LogoLetters[kLogoLetterCount] = {
    // letter top    upper_r lower_r bottom lower_l upper_l middle
    {'G', true, false, true, true, true, true, false},
    {'u', false, false, true, true, true, false, false},
    {'r', false, false, false, false, true, false, true},
    {'d', false, true, true, true, true, false, true},
    {'o', false, false, true, true, true, false, true},
};

// Whether a segment covers the cell in the letter's row 1..5, column 1..3.
bool CellLit(const LogoLetter& l, int row, int column) {
  const bool left = column == 1;
  const bool right = column == kLetterWidth;
  switch (row) {
    case 1: return l.top || (left && l.upper_left) || (right && l.upper_right);
    case 2: return (left && l.upper_left) || (right && l.upper_right);
    case 3: return l.middle;
    case 4: return (left && l.lower_left) || (right && l.lower_right);
    default: return l.bottom || (left && l.lower_left) || (right && l.lower_right);
  }
}

// Writes logo row 1..5 at the cursor, its blank cells as spaces.
void PutLogoRow(int row) {
  char text[kLogoWidth];
  int at = 0;
  for (int i = 0; i < kLogoLetterCount; ++i) {
    if (i > 0) text[at++] = ' ';
    for (int column = 1; column <= kLetterWidth; ++column) {
      text[at++] = CellLit(LogoLetters[i], row, column) ? kBlock : ' ';
    }
  }
  PutText(std::string_view(text, kLogoWidth));
}

}  // namespace

void DrawTitle() {
  ClearScreen();
  SetAttrKind(AttrKind::kReverse);
  PutText(TitleBandStart);
  PutText(CreditText);
  SetAttrKind(AttrKind::kNormal);
  GotoXY(4, 3);
  PutLogoRow(1);
  GotoXY(4, 4);
  PutLogoRow(2);
  PutText("  for");
  GotoXY(4, 5);
  PutLogoRow(3);
  PutText("   95/100/200");
  SetAttrKind(AttrKind::kReverse);
  PutText("LX");
  SetAttrKind(AttrKind::kNormal);
  GotoXY(4, 6);
  PutLogoRow(4);
  GotoXY(4, 7);
  PutLogoRow(kLetterHeight);
}
