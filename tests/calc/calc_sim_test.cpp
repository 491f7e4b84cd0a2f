// The calculator end to end through gurdo-sim: chosen in the menu with sound
// on, an overflowing product shown with its 'E', and back to the title.
#include <gtest/gtest.h>

#include <string>

#include "support/run_sim.h"
#include "support/temp_dir.h"

namespace {

// The text from the line starting with `header` up to the next line that
// starts with one of the dump words, or the end.
std::string Section(const std::string& out, const std::string& header) {
  const size_t start = out.find(header + "\n");
  if (start == std::string::npos) return "(no " + header + ")";
  size_t end = start + header.size() + 1;
  for (;;) {
    const size_t next = out.find('\n', end);
    if (next == std::string::npos) return out.substr(start);
    const std::string line = out.substr(end, next - end);
    if (line.rfind("screen @", 0) == 0 || line.rfind("sound @", 0) == 0 ||
        line.rfind("attrs @", 0) == 0 || line.rfind("exit ", 0) == 0) {
      return out.substr(start, end - start);
    }
    end = next + 1;
  }
}

class CalcSim : public ::testing::Test {
  ScopedTempDir dir_;
};

}  // namespace

TEST_F(CalcSim, OverflowingProductThroughTheMenu) {
  // Sound on in the menu, then "RPN" (the first start's record chooses it).
  const SimRun run = RunScript(
      "type {down}{down}{left}\\r\n"
      "wait 50\nscreen\nsound\n"
      "type 12345678\\r10*\n"
      "wait 100\nscreen\nsound\n"
      "type \\e\nwait 10\nscreen\n");
  ASSERT_EQ(run.status, 0) << run.err;

  EXPECT_EQ(Section(run.out, "screen @50"),
            "screen @50\n"
            "          Gurdo for LX (Linux)          \n"
            "─RPN-calc───────────────────────────────\n"
            "                                        \n"
            "  ESC to Quit             T =        0. \n"
            "                                        \n"
            "  C█BS                    Z =        0. \n"
            "                                        \n"
            "  S█I█R                   Y =        0. \n"
            "                                        \n"
            "                                    ███ \n"
            "                                    █ █ \n"
            "                                    █ █ \n"
            "                                    █ █ \n"
            "X =                                 ███ \n"
            "                                       ☻\n"
            "────────────────────────────────────────\n");
  // After the menu's own calls, the tune of 0. before any key.
  const size_t sound_at = run.out.find("sound @50");
  const std::string start_sound = run.out.substr(sound_at, run.out.find("screen @150") - sound_at);
  const std::string tune = "\n1 tone 3044\n1 on\n2 off\n";
  ASSERT_GE(start_sound.size(), tune.size());
  EXPECT_EQ(start_sound.substr(start_sound.size() - tune.size()), tune);

  // 12345678 x 10 reaches 10^8: X is divided by 10^8 and shown with 'E'.
  EXPECT_EQ(Section(run.out, "screen @150"),
            "screen @150\n"
            "          Gurdo for LX (Linux)          \n"
            "─RPN-calc───────────────────────────────\n"
            "                                        \n"
            "  ESC to Quit             T =        0. \n"
            "                                        \n"
            "  C█BS                    Z =        0. \n"
            "                                        \n"
            "  S█I█R                   Y =        0. \n"
            "                                        \n"
            "███       █ ███ ███ █ █ ███ ███ ███ ███ \n"
            "█         █   █   █ █ █ █   █   █ █ █ █ \n"
            "███       █ ███ ███ ███ ███ ███ █ █ ███ \n"
            "█         █ █     █   █   █ █ █   █ █ █ \n"
            "███       █ ███ ███   █ ███ ███   █ ███ \n"
            "           ☻                            \n"
            "────────────────────────────────────────\n");
  // The tune of 12345678. after Enter (the point a silent tick), none for
  // the typed digits or the error; then the 20-tick buzz.
  EXPECT_EQ(Section(run.out, "sound @150 27"),
            "sound @150 27\n"
            "51 tone 2280\n51 on\n52 off\n52 tone 2032\n52 on\n53 off\n"
            "53 tone 1810\n53 on\n54 off\n54 tone 1708\n54 on\n55 off\n"
            "55 tone 1522\n55 on\n56 off\n56 tone 1356\n56 on\n57 off\n"
            "57 tone 1208\n57 on\n58 off\n58 tone 1140\n58 on\n59 off\n"
            "61 tone 1522\n61 on\n81 off\n");

  // ESC goes back to the title.
  EXPECT_NE(Section(run.out, "screen @160").find("= Gurdo for LX ver 1.02 =   (Linux port)"),
            std::string::npos);
}
