// A gurdo-sim script driving a ResumableRun: at each idle point the commands
// act as gurdo-sim runs them (keys typed now, waits moving the clock), so the
// run is the one gurdo-sim makes of the script. Where it stands is a plain
// value, saved beside each state of the run.
#pragma once

#include <cstdint>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/sim/sim_machine.h"
#include "pc/sim/sim_script.h"

class ScriptDriver {
 public:
  struct Position {
    size_t next = 0;           // the next command
    uint64_t target_tick = 0;  // where the last wait ends
  };

  explicit ScriptDriver(const std::string& script) {
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
      SimCommand command;
      std::string error;
      if (!ParseSimCommand(line, command, error)) throw std::runtime_error(line + ": " + error);
      if (command.kind == SimCommand::kClock) {
        start_ticks = TicksForTimeOfDay(command.time);
      } else if (command.kind != SimCommand::kNone) {
        commands_.push_back(command);
      }
    }
  }

  // The clock's start the script names (noon without a clock line).
  uint32_t start_ticks = TicksForTimeOfDay(TimeOfDay{12, 0, 0, 0});

  // What gurdo-sim does at an idle point; false when the script is over.
  // A dump is handed to on_dump, to read the machine as gurdo-sim would.
  bool AtIdle(SimMachine& sim) {
    for (;;) {
      if (sim.ElapsedTicks() < at.target_tick) {
        sim.PassIdleTime(at.target_tick);
        return true;
      }
      if (at.next == commands_.size()) return false;
      const SimCommand& command = commands_[at.next++];
      switch (command.kind) {
        case SimCommand::kType:
          sim.TypeBytes(command.key_bytes);
          return true;
        case SimCommand::kWait:
          at.target_tick = sim.ElapsedTicks() + command.ticks;
          if (command.ticks == 0) return true;
          break;
        default:
          if (on_dump) on_dump(command.kind);
          break;
      }
    }
  }

  Position at;
  std::function<void(SimCommand::Kind)> on_dump;

 private:
  std::vector<SimCommand> commands_;
};
