// Start-up and exit: the banner, the text mode with a hidden cursor, and the
// way out that gives everything back.
#include <gtest/gtest.h>

#include "console/pc.h"
#include "console/screen.h"
#include "machine/sim_machine.h"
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

TEST(StartExit, EntryClearsWhatAnEarlierRunLeft) {
  Screen.CursorX = 33;
  Screen.TextAttr = 0x70;
  ClearProgramVariables();
  EXPECT_EQ(Screen.CursorX, 0);
  EXPECT_EQ(Screen.TextAttr, 0);
}
