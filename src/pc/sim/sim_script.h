// The gurdo-sim driver: runs the program from start-up on a simulated
// machine, taking commands one line at a time and printing what the program
// shows, plays and writes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "pc/machine.h"

// One parsed script line.
struct SimCommand {
  enum Kind { kNone, kClock, kType, kWait, kScreen, kAttrs, kRaw, kSound };
  Kind kind = kNone;      // kNone: a blank or comment line
  std::string key_bytes;  // kType
  uint64_t ticks = 0;     // kWait
  TimeOfDay time{};       // kClock
};

// Parses one line (without its line end); returns false with a reason for a
// malformed line or an unknown command.
bool ParseSimCommand(const std::string& line, SimCommand& command, std::string& error);

// Runs `program` on a fresh simulated machine under the commands read from
// `in`. Returns the exit status of gurdo-sim: 0 at the end of the script or
// when the program ends, 2 for a malformed line.
int RunSimScript(std::istream& in, std::ostream& out, std::ostream& err,
                 void (*program)(Machine&));

// Screen memory from the last `raw` dump in gurdo-sim's output: the
// window's cells, the rest of the 80x25 screen zero. False when the output
// holds no dump.
bool ScreenFromRawDump(const std::string& output, uint8_t* screen_memory);
