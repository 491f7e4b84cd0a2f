// The screen view on a pseudo-terminal: only changed cells are sent, the
// blinking is the machine's own, and a small terminal gets a note.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pc/machine.h"
#include "pty_curses.h"

namespace {

class ScreenOnPty : public PtyCurses {
 protected:
  ScreenOnPty() {
    for (int offset = 0; offset < kScreenBytes; offset += 2) {
      memory_[offset] = 0x00;
      memory_[offset + 1] = 0x07;
    }
  }

  void Put(int x, int y, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
      const int offset = ((y - 1) * kScreenColumns + (x - 1) + static_cast<int>(i)) * 2;
      memory_[offset] = static_cast<uint8_t>(text[i]);
      memory_[offset + 1] = attribute;
    }
  }

  uint8_t memory_[kScreenBytes];
};

TEST_F(ScreenOnPty, SendsOnlyWhatChanged) {
  Put(11, 1, "Gurdo for LX (Linux)", 0x70);
  view_.Update(memory_, true);
  const std::string first = TerminalOutput();
  EXPECT_NE(first.find("Gurdo for LX (Linux)"), std::string::npos);
  EXPECT_NE(first.find("\u250C"), std::string::npos);  // the frame
  // Nothing changed, nothing sent.
  view_.Update(memory_, true);
  EXPECT_EQ(TerminalOutput(), "");
  // One cell: a cursor move and the glyph, not a repaint.
  Put(5, 9, "\xDB", 0x07);
  view_.Update(memory_, true);
  const std::string one_cell = TerminalOutput();
  EXPECT_NE(one_cell.find("\u2588"), std::string::npos);
  EXPECT_LT(one_cell.size(), 24u) << one_cell;
  // Ctrl-L: everything again.
  view_.DrawAllAnew();
  view_.Update(memory_, true);
  const std::string again = TerminalOutput();
  EXPECT_NE(again.find("Gurdo for LX (Linux)"), std::string::npos);
  EXPECT_NE(again.find("\u250C"), std::string::npos);
  EXPECT_NE(again.find("\u2588"), std::string::npos);
  // Outside the 40x16 window nothing is shown.
  Put(41, 1, "X", 0x07);
  Put(1, 17, "Y", 0x07);
  view_.Update(memory_, true);
  EXPECT_EQ(TerminalOutput(), "");
}

TEST_F(ScreenOnPty, BlinkingCellsChangeWithThePhaseOnly) {
  Put(3, 5, "Blink", 0x87);
  view_.Update(memory_, true);
  TerminalOutput();
  EXPECT_TRUE(view_.ShowsBlinkingCells());
  view_.Update(memory_, false);
  const std::string off = TerminalOutput();
  EXPECT_EQ(off.find("Blink"), std::string::npos);
  EXPECT_FALSE(off.empty());
  EXPECT_LT(off.size(), 24u) << off;
  EXPECT_EQ(off.find("\033[5m"), std::string::npos) << "no SGR 5";
  view_.Update(memory_, true);
  EXPECT_NE(TerminalOutput().find("Blink"), std::string::npos);
  // Without blinking cells the phase changes nothing.
  Put(3, 5, "Blink", 0x07);
  view_.Update(memory_, true);
  TerminalOutput();
  EXPECT_FALSE(view_.ShowsBlinkingCells());
  view_.Update(memory_, false);
  EXPECT_EQ(TerminalOutput(), "");
}

TEST_F(ScreenOnPty, SmallTerminalGetsANoteThenThePictureBack) {
  Put(11, 1, "Gurdo for LX (Linux)", 0x70);
  view_.Update(memory_, true);
  TerminalOutput();
  view_.Resize(12, 41);
  view_.Update(memory_, true);
  const std::string small = TerminalOutput();
  EXPECT_NE(small.find("Please enlarge the terminal"), std::string::npos);
  EXPECT_EQ(small.find("Gurdo"), std::string::npos);
  view_.Resize(25, 80);
  view_.Update(memory_, true);
  EXPECT_NE(TerminalOutput().find("Gurdo for LX (Linux)"), std::string::npos);
}

}  // namespace
