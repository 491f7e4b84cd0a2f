// Start-up and exit: the banner, the text mode with a hidden cursor, and the
// way out that gives everything back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/pc.h"
#include "console/screen.h"
#include "pc/sim/sim_machine.h"
#include "shell/shell.h"
#include "support/temp_dir.h"

TEST(StartExit, StartUpHidesTheCursorInTextModeAndEscGivesItAllBack) {
  ScopedTempDir dir;
  SimMachine sim;
  sim.SetVideoMode(3);
  sim.SetCursorShape({0x06, 0x07});
  bool seen_start_screen = false;
  sim.on_idle = [&] {
    // The first idle moment: start-up is over and the first screen is up.
    EXPECT_EQ(sim.VideoMode(), 7);
    EXPECT_EQ(sim.GetCursorShape().start_line, 0x26);
    EXPECT_EQ(sim.stdout_text, "Gurdo for LX ver 1.02 - Linux edition\r\n");
    seen_start_screen = true;
    sim.SetSpeakerGate(true);  // a note left sounding must be silenced
    sim.TypeBytes("\x1B");
  };
  int code = -1;
  try {
    RunProgram(sim);
  } catch (const ProgramEnded& ended) {
    code = ended.code;
  }
  EXPECT_TRUE(seen_start_screen);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(sim.VideoMode(), 3);
  EXPECT_EQ(sim.GetCursorShape().start_line, 0x06);
  EXPECT_EQ(sim.GetCursorShape().end_line, 0x07);
  EXPECT_FALSE(sim.GateOpen());
}

namespace {

// A simulated PC that notes, in order, the calls that start-up and exit make.
class NotingSim : public SimMachine {
 public:
  std::string calls;

  void SetVideoMode(uint8_t mode) override {
    calls += "mode " + std::to_string(mode) + "; ";
    SimMachine::SetVideoMode(mode);
  }
  void SetCursorShape(CursorShape shape) override {
    char text[32];
    std::snprintf(text, sizeof text, "cursor %02X %02X; ", shape.start_line, shape.end_line);
    calls += text;
    SimMachine::SetCursorShape(shape);
  }
  void SetSpeakerGate(bool open) override {
    calls += open ? "on; " : "off; ";
    SimMachine::SetSpeakerGate(open);
  }
  void WriteStdout(std::string_view bytes) override {
    calls += "stdout; ";
    SimMachine::WriteStdout(bytes);
  }
};

}  // namespace

TEST(StartExit, BannerModeAndCursorInTheirOrderAndBackOutInReverse) {
  ScopedTempDir dir;
  NotingSim sim;
  sim.SetVideoMode(3);
  sim.calls.clear();
  std::string at_start;
  sim.on_idle = [&] {
    if (at_start.empty()) at_start = sim.calls;
    sim.calls.clear();
    sim.TypeBytes("\x1B");
  };
  try {
    RunProgram(sim);
  } catch (const ProgramEnded&) {
  }
  EXPECT_EQ(at_start, "stdout; mode 7; cursor 26 07; ");
  const std::string at_exit = "cursor 06 07; mode 3; off; ";
  ASSERT_GE(sim.calls.size(), at_exit.size()) << sim.calls;
  EXPECT_EQ(sim.calls.substr(sim.calls.size() - at_exit.size()), at_exit) << sim.calls;
}

TEST(StartExit, EntryClearsWhatAnEarlierRunLeft) {
  Screen.CursorX = 33;
  Screen.TextAttr = 0x70;
  ClearProgramVariables();
  EXPECT_EQ(Screen.CursorX, 0);
  EXPECT_EQ(Screen.TextAttr, 0);
}
