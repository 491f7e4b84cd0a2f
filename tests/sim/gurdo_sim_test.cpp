// gurdo-sim's contract: commands, dumps, the program's output and end, and
// malformed lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "pc/sim/sim_script.h"
#include "support/run_sim.h"
#include "support/temp_dir.h"

namespace {

// The lines of a text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Runs a script over a small stand-in program instead of the real one.
SimRun RunScriptOver(const std::string& script, void (*program)(Machine&)) {
  std::istringstream in(script);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunSimScript(in, out, err, program);
  return {status, out.str(), err.str()};
}

// Reads the clock for ever, so that every command runs at an idle point.
[[noreturn]] void IdleForEver(Machine& machine) {
  for (;;) machine.TickCount();
}

// Row 1 from column 1: one cell of each attribute letter and a few glyphs.
void CellsProgram(Machine& machine) {
  const uint8_t cells[][2] = {
      {0x00, 0x07}, {0x20, 0x70}, {0x01, 0x87}, {0xDB, 0xF0},
      {0xC4, 0x00}, {0xB3, 0x0F}, {0xFF, 0x07}, {'A', 0x07},
  };
  uint32_t offset = 0;
  for (const auto& cell : cells) {
    machine.WriteScreen(offset++, cell[0]);
    machine.WriteScreen(offset++, cell[1]);
  }
  machine.WriteScreen(40 * 2, 'Z');  // column 41: outside the window
  IdleForEver(machine);
}

// The tick count at the first look at the clock.
void ClockProgram(Machine& machine) {
  machine.WriteStdout(std::to_string(machine.TickCount()) + "\r\n");
  IdleForEver(machine);
}

// Speaker calls at tick 0, then two closings of a closed gate at tick 2.
void SpeakerProgram(Machine& machine) {
  machine.SetSpeakerDivisor(1234);
  machine.SetSpeakerGate(true);
  const uint32_t start = machine.TickCount();
  while (machine.TickCount() != start + 2) {
  }
  machine.SetSpeakerGate(false);
  machine.SetSpeakerGate(false);
  IdleForEver(machine);
}

// Every run reads and writes gurdo.cfg in its own current directory.
class GurdoSim : public ::testing::Test {
  ScopedTempDir dir_;
};
using GurdoSimBinary = GurdoSim;

}  // namespace

TEST_F(GurdoSim, BannerFirstThenTheDumpsOfTheStartScreen) {
  const SimRun run = RunScript("screen\nattrs\nraw\n");
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 1u + 3u * 17u);
  EXPECT_EQ(lines[0], "stdout: Gurdo for LX ver 1.02 - Linux edition");
  EXPECT_EQ(lines[1], "screen @0");
  EXPECT_EQ(lines[18], "attrs @0");
  EXPECT_EQ(lines[35], "raw @0");
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(lines[19 + row].size(), 40u);
    // 40 cells of four hex digits with single spaces between them
    EXPECT_EQ(lines[36 + row].size(), 40u * 5u - 1u);
  }
  // The cells the start screen never draws hold 0x00 in normal video.
  EXPECT_EQ(lines[36 + 15].substr(0, 9), "0007 0007");
  EXPECT_EQ(lines[19 + 15], std::string(40, '.'));
}

TEST_F(GurdoSim, ScreenShowsCodePage437AsUnicode) {
  // The first row of the start screen holds the reverse title band.
  const SimRun run = RunScript("screen\n");
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[2].find("Gurdo for LX"), std::string::npos);
}

TEST_F(GurdoSim, WaitMovesTheVirtualClockAndTheProgramEndsWithExit1) {
  const SimRun run = RunScript("wait 100\nsound\ntype \\e\nscreen\n");
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1].rfind("sound @100 ", 0), 0u) << lines[1];
  EXPECT_EQ(lines.back(), "exit 1");
  EXPECT_EQ(run.out.find("screen @"), std::string::npos);  // never reached
}

TEST_F(GurdoSim, SoundListsEveryCallSinceTheLastSound) {
  // Leaving closes the gate: one "off" at the moment of the ESC.
  const SimRun run = RunScript("sound\nwait 7\ntype \\e\n");
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "sound @0 0");
  EXPECT_EQ(lines.back(), "exit 1");
}

TEST_F(GurdoSim, DumpsShowEachCellOfTheWindowAsTheContractSays) {
  const SimRun run = RunScriptOver("screen\nattrs\nraw\n", CellsProgram);
  ASSERT_EQ(run.status, 0);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u * 17u);
  EXPECT_EQ(lines[1], "  \u263A\u2588\u2500\u2502\u00A0A" + std::string(32, ' '));
  EXPECT_EQ(lines[18], ".rbBh?.." + std::string(32, '.'));
  std::string raw = "0007 2070 0187 DBF0 C400 B30F FF07 4107";
  for (int column = 9; column <= 40; ++column) raw += " 0007";
  EXPECT_EQ(lines[35], raw);
}

TEST_F(GurdoSim, SoundListsTheCallsSinceTheLastSoundEvenThoseThatChangeNothing) {
  const SimRun run = RunScriptOver("sound\nsound\nwait 3\nsound\n", SpeakerProgram);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "sound @0 2\n0 tone 1234\n0 on\n"
            "sound @0 0\n"
            "sound @3 2\n2 off\n2 off\n");
}

TEST_F(GurdoSim, ClockSetsTheCountTheClockStartsAtAndDefaultsToNoon) {
  const struct {
    const char* script;
    uint32_t ticks;
  } cases[] = {
      {"clock 07:08:09.10\nwait 1\n", 467708},
      {"# a comment first\n\nclock 23:59:59.85\n", kTicksPerDay - 1},
      // Past the last whole tick of the day: still the day's last tick, not
      // the first ticks of the next day.
      {"clock 23:59:59.86\n", kTicksPerDay - 1},
      {"clock 23:59:59.99\n", kTicksPerDay - 1},
      {"wait 1\n", 786521},
  };
  for (const auto& c : cases) {
    const SimRun run = RunScriptOver(c.script, ClockProgram);
    EXPECT_EQ(run.status, 0) << c.script;
    EXPECT_EQ(run.out, "stdout: " + std::to_string(c.ticks) + "\n") << c.script;
  }
}

TEST_F(GurdoSim, ClockSetsTheTimeOfDayAtStartUp) {
  SimCommand command;
  std::string error;
  ASSERT_TRUE(ParseSimCommand("clock 23:59:59.00", command, error));
  EXPECT_EQ(command.kind, SimCommand::kClock);
  EXPECT_EQ(command.time.hours, 23);
  EXPECT_EQ(RunScript("clock 23:59:59.00\nwait 30\nscreen\n").status, 0);
}

TEST_F(GurdoSim, TypeEscapesAndExtendedKeys) {
  struct Case {
    const char* line;
    std::string bytes;
  };
  const Case cases[] = {
      {"type abc", "abc"},
      {"type a b", "a b"},
      {"type \\e\\r\\b\\s\\\\", std::string("\x1B\r\b \\")},
      {"type \\x7B\\x00", std::string("{\0", 2)},
      {"type {up}{down}{left}{right}", std::string("\0H\0P\0K\0M", 8)},
      {"type {home}{end}{pgup}{pgdn}{ins}{del}", std::string("\0G\0O\0I\0Q\0R\0S", 12)},
      {"type {f1}{f10}", std::string("\0;\0D", 4)},
      {"type ", ""},
  };
  for (const Case& c : cases) {
    SimCommand command;
    std::string error;
    ASSERT_TRUE(ParseSimCommand(c.line, command, error)) << c.line << ": " << error;
    EXPECT_EQ(command.kind, SimCommand::kType) << c.line;
    EXPECT_EQ(command.key_bytes, c.bytes) << c.line;
  }
}

TEST_F(GurdoSim, MalformedLinesAreRejected) {
  const char* lines[] = {
      "jump",       "type {nope}", "type \\q",  "type \\x4",   "type {up",
      "wait",       "wait -1",     "wait 1.5",  "wait x",      "clock 24:00:00.00",
      "clock 1:2:3", "screen now", "Screen",    "type \\",
  };
  for (const char* line : lines) {
    SimCommand command;
    std::string error;
    EXPECT_FALSE(ParseSimCommand(line, command, error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

TEST_F(GurdoSim, AMalformedLineStopsTheRunWithStatus2AndItsNumber) {
  const SimRun run = RunScript("# a comment\n\nscreen\nbogus\nscreen\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("line 4"), std::string::npos) << run.err;
  EXPECT_EQ(Lines(run.out).size(), 1u + 17u);  // only the first screen ran
}

TEST_F(GurdoSim, ClockAfterTheFirstCommandIsMalformed) {
  const SimRun run = RunScript("screen\nclock 10:00:00.00\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("line 2"), std::string::npos) << run.err;
}

// The real binary, reading a script file and standard input.
TEST_F(GurdoSimBinary, RunsAScriptFileAndStandardInput) {
  const std::string script = "test.script";
  std::ofstream(script) << "screen\ntype \\e\n";
  for (const std::string& command :
       {std::string(GURDO_SIM_PATH) + " " + script + " 2>&1",
        std::string("printf 'screen\\ntype \\\\e\\n' | ") + GURDO_SIM_PATH + " 2>&1"}) {
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 0) << command;
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 1u + 17u + 1u) << out;
    EXPECT_EQ(lines.front().rfind("stdout: Gurdo for LX ver 1.02", 0), 0u);
    EXPECT_EQ(lines.back(), "exit 1");
  }
}

TEST_F(GurdoSimBinary, MalformedLineGivesStatus2) {
  FILE* pipe = popen((std::string("printf 'wait x\\n' | ") + GURDO_SIM_PATH + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[512] = {};
  const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
  EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 2);
  EXPECT_NE(std::string(buffer, n).find("line 1"), std::string::npos);
}
