// Each command becomes the step gurdo-sim takes for it at an idle point:
// `wait N` N ticks, `wait 0` a pass with nothing new, `type` its keys.
#include "pc/recording/script_player.h"

#include <istream>
#include <string>

#include "pc/machine.h"
#include "pc/sim/script_lines.h"
#include "pc/sim/sim_script.h"

// Turns a script into a Recording, one line at a time: each line is read, counted against the size
// limit, parsed and checked for order before it sets a starting value or appends a step. This
// overload discards the starting settings. On failure the outputs may be partly filled, so they
// are usable only after true.
bool ReadRecording(std::istream& in, Recording& recording, int& error_line, std::string& error) {
  StartSettings settings;
  return ReadRecording(in, recording, settings, error_line, error);
}

bool ReadRecording(std::istream& in, Recording& recording, StartSettings& settings, int& error_line,
                   std::string& error) {
  recording = Recording{};
  // Noon is the start for a script with no clock command.
  recording.start_count = TicksForTimeOfDay(TimeOfDay{12, 0, 0, 0});
  settings = StartSettings{};
  CommandOrder order;
  size_t total_bytes = 0;
  std::string line;
  for (int line_number = 1;; ++line_number) {
    // Set before the read, so every failure below reports the right line; success resets it to 0.
    error_line = line_number;
    const ScriptLine read = ReadScriptLine(in, line, error);
    if (read == ScriptLine::kEnd) break;
    if (read == ScriptLine::kTooLong) {
      error = TooLongLineMessage();
      return false;
    }
    if (read == ScriptLine::kUnreadable) {
      error = "cannot read the recording: " + error;
      return false;
    }
    // The added byte stands for the line end, and lines without a command count too.
    total_bytes += line.size() + 1;
    if (total_bytes > kMaxRecordingBytes) {
      error = "a recording is at most " + std::to_string(kMaxRecordingBytes) + " bytes";
      return false;
    }
    SimCommand command;
    if (!ParseSimCommand(line, command, error)) return false;
    if (command.kind == SimCommand::kNone) continue;
    if (!order.Allows(command.kind, error)) return false;
    switch (command.kind) {
      case SimCommand::kClock:
        recording.start_count = TicksForTimeOfDay(command.time);
        break;
      case SimCommand::kSettings:
        settings.named = true;
        settings.bytes = command.settings;
        break;
      case SimCommand::kWait:
        if (command.ticks == 0) {
          recording.steps.push_back(IdleStep{IdleStep::kNothing, 0, {}});
        } else {
          // One step carries the whole count: `wait 3` adds a single kNextTick step with 3, not
          // three steps.
          recording.steps.push_back(IdleStep{IdleStep::kNextTick, command.ticks, {}});
        }
        break;
      case SimCommand::kType:
        recording.steps.push_back(IdleStep{IdleStep::kKeys, 0, command.key_bytes});
        break;
      default:
        break;
    }
  }
  error_line = 0;
  return true;
}
