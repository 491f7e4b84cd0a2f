// What the window tests hold a recording against: gurdo-sim's screen and
// speaker calls at its end, the key bytes it hands the program, the ticks
// of its last wait.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pc/recording/script_player.h"
#include "pc/sim/sim_script.h"
#include "support/run_sim.h"
#include "support/temp_dir.h"

// What gurdo-sim shows at the end of a script: the screen memory, and the
// speaker calls as its `sound` lists them.
struct SimEnd {
  std::vector<uint8_t> screen;
  std::string sound;
};

// Plays the script in gurdo-sim; false, with what it said, when it cannot.
inline bool PlayInSim(const std::string& script, SimEnd& end, std::string& said) {
  ScopedTempDir dir;  // a fresh gurdo.cfg, as the window had
  const SimRun run = RunScript(script + "raw\nsound\n");
  said = run.err + run.out;
  end = SimEnd{std::vector<uint8_t>(kScreenBytes, 0), ""};
  if (run.status != 0 || !ScreenFromRawDump(run.out, end.screen.data())) return false;
  const size_t sound = run.out.rfind("sound @");
  if (sound != std::string::npos) end.sound = run.out.substr(run.out.find('\n', sound) + 1);
  return true;
}

inline SimEnd SimulatedEnd(const std::string& script) {
  SimEnd end;
  std::string said;
  EXPECT_TRUE(PlayInSim(script, end, said)) << said;
  return end;
}

// The key bytes a recording hands the program, one a line as the key log
// has them.
inline std::string RecordedKeyBytes(const std::string& script) {
  std::istringstream in(script);
  Recording recording;
  int line = 0;
  std::string error;
  EXPECT_TRUE(ReadRecording(in, recording, line, error)) << "line " << line << ": " << error;
  std::string bytes;
  for (const IdleStep& step : recording.steps) {
    for (const char byte : step.keys) bytes += std::to_string(static_cast<unsigned char>(byte)) + "\n";
  }
  return bytes;
}

// The ticks of the recording's growing last `wait`, 0 before there is one.
inline int LastWait(const std::string& recording) {
  const size_t line = recording.rfind("\nwait ");
  if (line == std::string::npos || recording.find('\n', line + 1) + 1 != recording.size()) return 0;
  return std::stoi(recording.substr(line + 6));
}
