// The gurdo-sim driver: runs the program from start-up on a simulated
// machine, taking commands one line at a time and printing what the program
// shows, plays and writes.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "pc/machine.h"
#include "pc/text/settings_text.h"

// One parsed script line.
struct SimCommand {
  enum Kind { kNone, kClock, kSettings, kType, kWait, kScreen, kAttrs, kRaw, kSound };
  Kind kind = kNone;      // kNone: a blank or comment line
  std::string key_bytes;  // kType
  uint64_t ticks = 0;     // kWait
  TimeOfDay time{};       // kClock
  std::optional<std::string> settings;  // kSettings: the file's bytes, or none
};

// Parses one line (without its line end); returns false with a reason for a
// malformed line or an unknown command.
bool ParseSimCommand(const std::string& line, SimCommand& command, std::string& error);

// Where the opening commands may stand, for gurdo-sim and a replay alike:
// clock only first, settings only first or straight after clock, so that
// both are known before the program looks at the clock or its settings
// file. Told every command that is not blank, in order.
class CommandOrder {
 public:
  // False, with the reason, for a command out of its place.
  bool Allows(SimCommand::Kind kind, std::string& error);

 private:
  int commands_ = 0;
  bool clock_first_ = false;
};

// Puts the settings a script names in place before the program starts:
// the settings file's bytes, or nullopt for no file. False, with the
// reason, when they cannot be.
using SettingsPlacer = std::function<bool(const std::optional<std::string>& bytes, std::string& error)>;

// Runs `program` on a fresh simulated machine under the commands read from
// `in`. Returns the exit status of gurdo-sim: 0 at the end of the script or
// when the program ends, 2 for a malformed line. The opening commands are
// read before the program starts; a `settings` line among them is handed to
// place_settings (without one it is only checked for its place), and a
// fault found there is told when the run reaches its line, as it would be
// without the look ahead.
int RunSimScript(std::istream& in, std::ostream& out, std::ostream& err,
                 void (*program)(Machine&), const SettingsPlacer& place_settings = {});

// Screen memory from the last `raw` dump in gurdo-sim's output: the
// window's cells, the rest of the 80x25 screen zero. False when the output
// holds no dump.
bool ScreenFromRawDump(const std::string& output, uint8_t* screen_memory);
