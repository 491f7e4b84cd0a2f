// gurdo-sim's commands: parsing, and running them at the program's idle
// points, so that before every command the program has done all it can.
#include "pc/sim/sim_script.h"

#include <algorithm>
#include <deque>
#include <cstdio>
#include <functional>
#include <istream>
#include <ostream>
#include <sstream>
#include <string_view>

#include "pc/clock/clock_text.h"
#include "pc/sim/script_lines.h"
#include "pc/sim/sim_machine.h"
#include "pc/speaker/speaker_event.h"
#include "pc/text/key_text.h"
#include "pc/text/shown_text.h"
#include "pc/text/text_window.h"

namespace {

// Turns script text into commands that drive a program on a SimMachine. RunSimScript reads the
// opening commands, places the settings they name and calls the program, which keeps control until
// it goes idle. The machine then calls OnIdle, which runs commands until one has to give the
// program time. The first clock read or idle point takes the first command through
// ReadClockCommand, so a clock line takes effect before a count is given. Script faults and
// endings leave the program as exceptions, which RunSimScript turns into an exit status.
constexpr uint64_t kMaxWaitTicks = 1000000000;

bool ParseWholeNumber(std::string_view text, uint64_t limit, uint64_t& value) {
  // Ten digits give at most 9,999,999,999, so the sum below cannot overflow 64 bits, whatever the
  // limit. Leading zeros count as digits too.
  if (text.empty() || text.size() > 10) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value <= limit;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

bool ParseSimCommand(const std::string& line, SimCommand& command, std::string& error) {
  command = SimCommand{};
  // The blank test comes first because it also catches an empty line, which has no line[0]. A '#'
  // starts a comment only in the first column.
  if (IsBlank(line) || line[0] == '#') return true;
  // Only the first space splits the line, so further spaces belong to the argument: "type  a" with
  // two spaces hands " a" to ParseKeyText. A tab does not end the command word.
  const size_t space = line.find(' ');
  const std::string_view word = std::string_view(line).substr(0, space);
  const std::string_view rest =
      space == std::string::npos ? std::string_view() : std::string_view(line).substr(space + 1);
  const bool has_argument = space != std::string::npos;

  if (word == "type") {
    command.kind = SimCommand::kType;
    return ParseKeyText(rest, command.key_bytes, error);
  }
  if (word == "wait") {
    command.kind = SimCommand::kWait;
    // The widest limit is passed so that a number too large gets its own message below: 2000000000
    // is told the maximum, while eleven digits fail here as no number.
    if (!has_argument || !ParseWholeNumber(rest, ~uint64_t{0}, command.ticks)) {
      error = "wait needs a number of ticks";
      return false;
    }
    if (command.ticks > kMaxWaitTicks) {
      error = "wait is at most " + std::to_string(kMaxWaitTicks) + " ticks";
      return false;
    }
    return true;
  }
  if (word == "clock") {
    command.kind = SimCommand::kClock;
    if (!has_argument || !ParseClockText(rest, command.time)) {
      error = "clock needs a time HH:MM:SS.CC";
      return false;
    }
    return true;
  }
  if (word == "settings") {
    command.kind = SimCommand::kSettings;
    if (!has_argument || !ParseStartSettingsText(rest, command.settings)) {
      error = "settings needs 1 to 8 bytes in hex, or none";
      return false;
    }
    return true;
  }
  const std::pair<std::string_view, SimCommand::Kind> dumps[] = {
      {"screen", SimCommand::kScreen},
      {"attrs", SimCommand::kAttrs},
      {"raw", SimCommand::kRaw},
      {"sound", SimCommand::kSound},
  };
  for (const auto& [name, kind] : dumps) {
    if (word == name) {
      // Trailing blanks after a dump's name are accepted; anything else is an argument.
      if (has_argument && !IsBlank(rest)) {
        error = std::string(name) + " takes no argument";
        return false;
      }
      command.kind = kind;
      return true;
    }
  }
  error = "unknown command '" + ShownText(word) + "'";
  return false;
}

// Counts the command before judging it, so it must be called exactly once for each command, in
// script order. Calling it again for the same command would shift the places of those after it.
bool CommandOrder::Allows(SimCommand::Kind kind, std::string& error) {
  ++commands_;
  if (commands_ == 1) clock_first_ = kind == SimCommand::kClock;
  if (kind == SimCommand::kClock && commands_ != 1) {
    error = "clock is only allowed as the first command";
    return false;
  }
  // With clock then settings, the count is 2 and clock_first_ is true, so settings passes; with
  // type then settings the count is also 2, but clock_first_ is false and it is refused.
  if (kind == SimCommand::kSettings && commands_ != 1 && !(commands_ == 2 && clock_first_)) {
    error = "settings is only allowed first or right after clock";
    return false;
  }
  return true;
}

namespace {

struct ScriptError {
  int line_number;
  std::string message;
};

// A command read ahead of the run, or what ended the reading there.
struct ReadAhead {
  enum Kind { kCommand, kEnd, kFault };
  Kind kind = kEnd;
  SimCommand command;
  int line_number = 0;
  ScriptError fault;
};

// Drives one run: owns the machine, reads the commands, prints the dumps.
class ScriptRunner {
 public:
  ScriptRunner(std::istream& in, std::ostream& out) : in_(in), out_(out) {
    // The callbacks hold this runner's address, so it must not be copied or moved while the
    // machine can call them.
    sim_.before_clock_starts = [this] { ReadClockCommand(); };
    sim_.on_idle = [this] { OnIdle(); };
    sim_.on_stdout = [this](std::string_view bytes) { OnStdout(bytes); };
  }

  SimMachine& machine() { return sim_; }

  // Before the program starts: the first command, and the second after a
  // clock, so that a settings line among them is known before the program
  // reads its settings file. Nothing is done with them yet, and a fault is
  // kept for the moment the run reaches it.
  StartSettings ReadOpening() {
    StartSettings settings;
    // The second round is reached only when the first command was a clock.
    for (int i = 0; i < 2; ++i) {
      ReadAhead item;
      try {
        if (ReadFromInput(item.command)) {
          item.kind = ReadAhead::kCommand;
          item.line_number = line_number_;
        }
      } catch (const ScriptError& fault) {
        item.kind = ReadAhead::kFault;
        item.fault = fault;
      }
      // An end or a fault is queued like a command, so ReadCommand meets it at the same place in
      // the script.
      read_ahead_.push_back(item);
      if (item.kind != ReadAhead::kCommand) break;
      if (item.command.kind == SimCommand::kSettings) {
        settings.named = true;
        settings.bytes = item.command.settings;
      }
      if (item.command.kind != SimCommand::kClock) break;
    }
    return settings;
  }

  // The line of the command read last, where a fault in the opening is told.
  int LineNumber() const { return line_number_; }

  void FlushStdoutLine() {
    if (!stdout_line_.empty()) PrintStdoutLine();
  }

 private:
  // The next command that is not blank, read ahead or from the input;
  // false at the end of input.
  bool ReadCommand(SimCommand& command) {
    if (read_ahead_.empty()) {
      if (!ReadFromInput(command)) return false;
      command_line_ = line_number_;
      return true;
    }
    // Copied before the pop, which destroys the queued item.
    const ReadAhead item = read_ahead_.front();
    read_ahead_.pop_front();
    if (item.kind == ReadAhead::kFault) throw item.fault;
    if (item.kind == ReadAhead::kEnd) return false;
    command = item.command;
    // The opening may have been read past this command, so its own line is taken here and not
    // line_number_, or an order fault would name the wrong line.
    command_line_ = item.line_number;
    return true;
  }

  // Reads the next command that is not blank from the input; false at its
  // end.
  bool ReadFromInput(SimCommand& command) {
    std::string line;
    for (;;) {
      std::string error;
      const ScriptLine read = ReadScriptLine(in_, line, error);
      if (read == ScriptLine::kEnd) return false;
      // Blank and comment lines are counted too, so the numbers match the script as an editor
      // shows it. A read that fails counts as the line it was reading.
      ++line_number_;
      if (read == ScriptLine::kTooLong) throw ScriptError{line_number_, TooLongLineMessage()};
      if (read == ScriptLine::kUnreadable) {
        throw ScriptError{line_number_, "cannot read the script: " + error};
      }
      if (!ParseSimCommand(line, command, error)) throw ScriptError{line_number_, error};
      if (command.kind != SimCommand::kNone) return true;
    }
  }

  // The first command may set the time of day at start-up.
  void ReadClockCommand() {
    if (!ReadCommand(pending_)) {
      at_end_ = true;
      return;
    }
    // A first command other than clock stays pending for OnIdle, which checks its order there; a
    // clock is checked and used up here. Either way the command is counted once.
    has_pending_ = true;
    if (pending_.kind == SimCommand::kClock) {
      CheckOrder(pending_.kind);
      sim_.SetStartTicks(TicksForTimeOfDay(pending_.time));
      has_pending_ = false;
    }
  }

  void CheckOrder(SimCommand::Kind kind) {
    std::string error;
    if (!order_.Allows(kind, error)) throw ScriptError{command_line_, error};
  }

  void OnIdle() {
    for (;;) {
      // A wait is spread over as many idle points as it needs. After "wait 3" at tick 5 the target
      // is 8: a busy program comes back here at 6, 7 and 8, one waiting for a key alone comes back
      // once, at 8, unless a timed key is due sooner.
      if (sim_.ElapsedTicks() < target_tick_) {
        sim_.PassIdleTime(target_tick_);
        return;
      }
      SimCommand command;
      if (has_pending_) {
        command = pending_;
        has_pending_ = false;
      } else if (at_end_ || !ReadCommand(command)) {
        throw ProgramStopped{};
      }
      CheckOrder(command.kind);
      switch (command.kind) {
        // Put in place before the program started (RunSimScript).
        case SimCommand::kClock:
        case SimCommand::kSettings: break;
        case SimCommand::kType:
          sim_.TypeBytes(command.key_bytes);
          // Returns without moving the clock, so the program can take the keys at this same tick
          // before the next command runs.
          return;
        case SimCommand::kWait:
          target_tick_ = sim_.ElapsedTicks() + command.ticks;
          // A wait of no ticks still gives the program one more pass before the next command,
          // where breaking would go straight on to it.
          if (command.ticks == 0) return;
          break;
        case SimCommand::kScreen: PrintScreen(); break;
        case SimCommand::kAttrs: PrintAttrs(); break;
        case SimCommand::kRaw: PrintRaw(); break;
        case SimCommand::kSound: PrintSound(); break;
        case SimCommand::kNone: break;
      }
      out_.flush();
    }
  }

  // Text is gathered across calls until its line feed: "ab" and then "c\r\n" print as one "stdout:
  // abc".
  void OnStdout(std::string_view bytes) {
    for (const char c : bytes) {
      if (c == '\n') {
        PrintStdoutLine();
      } else {
        stdout_line_ += c;
      }
    }
  }

  void PrintStdoutLine() {
    if (!stdout_line_.empty() && stdout_line_.back() == '\r') stdout_line_.pop_back();
    out_ << "stdout: " << stdout_line_ << '\n';
    out_.flush();
    stdout_line_.clear();
  }

  uint8_t Cell(int column, int row, int byte) const {
    // Columns and rows count from 1, with two bytes to a cell: column 3, row 2, byte 1 is (80 + 2)
    // * 2 + 1 = 165.
    return sim_.ReadScreen(static_cast<uint32_t>(((row - 1) * 80 + (column - 1)) * 2 + byte));
  }

  // A dump: its heading, then the 16 rows of the window, each the texts of
  // its 40 cells with the separator between them.
  void PrintWindow(std::string_view name, std::string_view separator,
                   const std::function<std::string(int column, int row)>& cell_text) {
    out_ << name << " @" << sim_.ElapsedTicks() << '\n';
    for (int row = 1; row <= kWindowRows; ++row) {
      std::string text;
      for (int column = 1; column <= kWindowColumns; ++column) {
        if (column > 1) text += separator;
        text += cell_text(column, row);
      }
      out_ << text << '\n';
    }
  }

  void PrintScreen() {
    out_ << "screen @" << sim_.ElapsedTicks() << '\n' << TextWindowCharacterLines(sim_.ScreenMemory());
  }

  void PrintAttrs() {
    out_ << "attrs @" << sim_.ElapsedTicks() << '\n' << TextWindowAttrLines(sim_.ScreenMemory());
  }

  void PrintRaw() {
    PrintWindow("raw", " ", [this](int column, int row) {
      // Four hex digits and the terminating zero.
      char cell[5];
      std::snprintf(cell, sizeof cell, "%02X%02X", Cell(column, row, 0), Cell(column, row, 1));
      return std::string(cell);
    });
  }

  void PrintSound() {
    const std::vector<TickedSpeakerEvent>& calls = sim_.SpeakerCalls();
    // Each sound dump lists only the calls since the one before: with 5 calls recorded and 3
    // already printed, the heading says 2.
    out_ << "sound @" << sim_.ElapsedTicks() << ' ' << calls.size() - sound_printed_ << '\n';
    for (; sound_printed_ < calls.size(); ++sound_printed_) {
      const TickedSpeakerEvent& call = calls[sound_printed_];
      out_ << SpeakerEventLine(call.tick, call) << '\n';
    }
  }

  std::istream& in_;
  std::ostream& out_;
  SimMachine sim_;
  int line_number_ = 0;   // lines read from the input
  int command_line_ = 0;  // the line of the command taken last
  std::deque<ReadAhead> read_ahead_;
  CommandOrder order_;
  SimCommand pending_;
  bool has_pending_ = false;
  bool at_end_ = false;
  uint64_t target_tick_ = 0;
  size_t sound_printed_ = 0;
  std::string stdout_line_;
};

}  // namespace

int RunSimScript(std::istream& in, std::ostream& out, std::ostream& err,
                 void (*program)(Machine&), const SettingsPlacer& place_settings) {
  ScriptRunner runner(in, out);
  const StartSettings settings = runner.ReadOpening();
  std::string unplaced;
  // ReadOpening stops at a settings command, so LineNumber is still that command's line. Failing
  // here means the program is never started.
  if (settings.named && place_settings && !place_settings(settings.bytes, unplaced)) {
    err << "gurdo-sim: line " << runner.LineNumber() << ": " << unplaced << '\n';
    return 2;
  }
  try {
    program(runner.machine());
  } catch (const ProgramEnded& ended) {
    // Prints output the program left without a line feed, so it comes before the exit line.
    runner.FlushStdoutLine();
    out << "exit " << ended.code << '\n';
    out.flush();
    return 0;
  } catch (const ProgramStopped&) {
    runner.FlushStdoutLine();
    out.flush();
    return 0;
  } catch (const ScriptError& error) {
    out.flush();
    err << "gurdo-sim: line " << error.line_number << ": " << error.message << '\n';
    return 2;
  }
  return 0;
}

bool ScreenFromRawDump(const std::string& output, uint8_t* screen_memory) {
  // The search runs from the end, so earlier dumps are passed over.
  const size_t dump = output.rfind("raw @");
  if (dump == std::string::npos) return false;
  std::fill(screen_memory, screen_memory + kScreenBytes, uint8_t{0});
  std::istringstream lines(output.substr(dump));
  std::string line;
  std::getline(lines, line);
  // The heading has been read off already. A dump with fewer rows or cells leaves the rest of the
  // screen zero.
  for (int row = 0; row < kWindowRows && std::getline(lines, line); ++row) {
    std::istringstream cells(line);
    std::string cell;
    for (int column = 0; column < kWindowColumns && cells >> cell; ++column) {
      const unsigned long value = std::stoul(cell, nullptr, 16);
      // Undoes PrintRaw's order: "4107" puts 41 in the cell's first byte and 07 in its second.
      // Rows are a full screen width apart, though only the window's columns are filled.
      screen_memory[(row * kScreenColumns + column) * 2] = static_cast<uint8_t>(value >> 8);
      screen_memory[(row * kScreenColumns + column) * 2 + 1] = static_cast<uint8_t>(value);
    }
  }
  return true;
}
