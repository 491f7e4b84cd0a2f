// The main cycle end to end: menu into a series of games and back, and the
// calculator round trip, each in a fresh temporary current directory.
#include <gtest/gtest.h>

#include <string>

#include "console/pc.h"
#include "pc/sim/sim_machine.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/file_bytes.h"
#include "support/run_sim.h"
#include "support/temp_dir.h"

namespace {

const char* const kFile = "gurdo.cfg";


// The 16 lines of the n-th screen dump of a run, as a vector.
std::vector<std::string> ScreenDump(const std::string& out, int which) {
  size_t at = 0;
  for (int i = 0; i < which; ++i) {
    at = out.find("screen @", at);
    if (at == std::string::npos) return {};
    at = out.find('\n', at) + 1;
  }
  std::vector<std::string> lines;
  for (int line = 0; line < 16; ++line) {
    const size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Rows 7 to 11 of a one-player board: the seat's panel in block letters.
std::string Panel(const std::vector<std::string>& screen) {
  std::string panel;
  for (int row = 7; row <= 11 && row <= static_cast<int>(screen.size()); ++row) {
    panel += screen[row - 1] + "\n";
  }
  return panel;
}

// Which of the six cells of a one-player panel hold an invader: a cell is
// three columns wide, from column 17 (after the aim and life symbols) on,
// with one column between cells. "-" is empty, "x" holds ink.
std::string RowOccupancy(const std::vector<std::string>& screen) {
  const std::string block = "\xE2\x96\x88";  // U+2588 in UTF-8
  std::string cells;
  for (int cell = 0; cell < 6; ++cell) {
    bool ink = false;
    for (int row = 7; row <= 11 && row <= static_cast<int>(screen.size()); ++row) {
      // Columns as characters: the window's lines hold UTF-8.
      std::u32string line;
      const std::string& text = screen[row - 1];
      for (size_t i = 0; i < text.size();) {
        const bool is_block = text.compare(i, block.size(), block) == 0;
        line += is_block ? U'#' : U'.';
        i += is_block ? block.size() : 1;
      }
      for (int x = 17 + 4 * cell; x < 20 + 4 * cell && x <= static_cast<int>(line.size()); ++x) {
        ink |= line[static_cast<size_t>(x - 1)] == U'#';
      }
    }
    cells += ink ? 'x' : '-';
  }
  return cells;
}

class MainCycle : public ::testing::Test {
  ScopedTempDir dir_;
};

}  // namespace

TEST_F(MainCycle, TryAgainKeepsTheChoicesAndMarksAndNoGoesBackToTheTitle) {
  // One player with the handicap mark on seat 1. Each game runs 300 ticks,
  // is quit with ESC and Y, and the Try Again prompt is answered.
  const SimRun run = RunScript(
      "type {right}\\s\\r\n"
      "wait 300\nscreen\n"
      "type \\e\nwait 5\ntype y\nwait 60\nscreen\n"
      "type y\n"
      "wait 300\nscreen\n"
      "type \\e\nwait 5\ntype y\nwait 60\n"
      "type n\nwait 0\nscreen\n");
  ASSERT_EQ(run.status, 0);
  const std::vector<std::string> first_game = ScreenDump(run.out, 1);
  const std::vector<std::string> try_again = ScreenDump(run.out, 2);
  const std::vector<std::string> second_game = ScreenDump(run.out, 3);
  const std::vector<std::string> back = ScreenDump(run.out, 4);
  ASSERT_EQ(back.size(), 16u) << run.out;

  EXPECT_EQ(first_game[0], "          Gurdo for LX (Linux)          ");
  EXPECT_EQ(try_again[15], "            Try Again?(Y/N)             ");
  EXPECT_EQ(second_game[0], first_game[0]);

  // Same moment of each game: the marked seat steps every other time, so
  // five invaders have come in and the exit cell is still empty; the digits
  // differ, because the second game was seeded anew.
  EXPECT_EQ(RowOccupancy(first_game), "-xxxxx");
  EXPECT_EQ(RowOccupancy(second_game), "-xxxxx");
  EXPECT_NE(Panel(second_game), Panel(first_game));

  // Back at the title: the menu opens without marks on the saved choices.
  EXPECT_EQ(back[0], "= Gurdo for LX ver 1.02 =   (Linux port)");
  EXPECT_EQ(back[9], std::string(40, ' '));
  EXPECT_EQ(ReadFileBytes(kFile), RecordBytes(1, 0, 0, 0));
}

TEST_F(MainCycle, CalculatorReturnsToTheTitleAndMenu) {
  const SimRun run = RunScript("type \\r\nwait 10\nscreen\ntype q\nwait 10\nscreen\n");
  const std::vector<std::string> calculator = ScreenDump(run.out, 1);
  const std::vector<std::string> menu = ScreenDump(run.out, 2);
  ASSERT_EQ(menu.size(), 16u) << run.out;
  EXPECT_EQ(calculator[0], "          Gurdo for LX (Linux)          ");
  EXPECT_EQ(menu[0], "= Gurdo for LX ver 1.02 =   (Linux port)");
  EXPECT_EQ(menu[10], "         RPN 1 2 3 4 PLAYER(S)          ");
  EXPECT_EQ(ReadFileBytes(kFile), std::string(8, '\0'));
}

// The file is read again around the second menu: a record written while the
// calculator runs shows in it, and that menu's choices are written back.
TEST_F(MainCycle, EachMenuReadsAndWritesTheFileAgain) {
  SimMachine sim;
  int phase = 0;
  std::string second_menu_high;
  sim.on_idle = [&] {
    if (sim.ElapsedTicks() > 5000) throw ProgramStopped{};
    const bool in_menu = SettingsFile.IsOpen;
    if (phase == 0 && in_menu) {
      sim.TypeBytes("\r");  // "RPN" from the first start's all-zero record
      phase = 1;
    } else if (phase == 1 && !in_menu) {
      EXPECT_EQ(ReadFileBytes(kFile), std::string(8, '\0'));
      WriteFileBytes(kFile, RecordBytes(0, 0, 1, 777));
      sim.TypeBytes("q");
      phase = 2;
    } else if (phase == 2 && in_menu) {
      for (int x = 15; x <= 25; ++x) {
        second_menu_high += static_cast<char>(sim.ReadScreen(static_cast<uint32_t>((8 * 80 + x - 1) * 2)));
      }
      sim.TypeBytes(std::string("\0P\0K\r", 5));  // team to contest, then Enter
      phase = 3;
    } else if (phase == 3 && !in_menu) {
      throw ProgramStopped{};
    }
    sim.AdvanceOneTick();
  };
  try {
    RunProgram(sim);
  } catch (const ProgramStopped&) {
  }
  EXPECT_EQ(phase, 3);
  EXPECT_EQ(second_menu_high, "HIGH:   777");
  EXPECT_EQ(ReadFileBytes(kFile), RecordBytes(0, 1, 1, 777));
}
