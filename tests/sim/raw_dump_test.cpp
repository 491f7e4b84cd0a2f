// Reading screen memory back from gurdo-sim's `raw` dumps, as the window
// tests and the icon do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/sim/sim_script.h"
#include "support/run_sim.h"
#include "support/temp_dir.h"

namespace {

TEST(RawDump, TheLastDumpIsReadBackCellForCell) {
  ScopedTempDir dir;
  // The menu, then the calculator: the second dump is the one read.
  const SimRun run = RunScript("wait 40\nraw\ntype \\r\nwait 30\nraw\nscreen\nattrs\n");
  std::vector<uint8_t> screen(kScreenBytes, 0xEE);
  ASSERT_TRUE(ScreenFromRawDump(run.out, screen.data()));
  // Against the same moment's `screen` and `attrs` lines.
  const std::string screen_lines = run.out.substr(run.out.rfind("screen @"));
  const std::string attrs = run.out.substr(run.out.rfind("attrs @"));
  const std::string expected_top = screen_lines.substr(screen_lines.find('\n') + 1, 40);
  std::string shown_top;
  for (int column = 0; column < kWindowColumns; ++column) {
    const uint8_t character = screen[column * 2];
    shown_top += character == 0 ? ' ' : static_cast<char>(character);  // `screen` shows 0 blank
  }
  EXPECT_EQ(shown_top, expected_top);  // the calculator's ASCII heading
  const std::string attrs_top = attrs.substr(attrs.find('\n') + 1, 40);
  for (int column = 0; column < kWindowColumns; ++column) {
    EXPECT_EQ(attrs_top[column], screen[column * 2 + 1] == 0x70 ? 'r' : '.') << "column " << column;
  }
  // Outside the window the screen is zero.
  EXPECT_EQ(screen[kWindowColumns * 2], 0);
  EXPECT_EQ(screen[kScreenBytes - 1], 0);
}

TEST(RawDump, NoDumpNoScreen) {
  std::vector<uint8_t> screen(kScreenBytes, 0xEE);
  EXPECT_FALSE(ScreenFromRawDump("screen @0\n", screen.data()));
  EXPECT_EQ(screen[0], 0xEE);
}

}  // namespace
