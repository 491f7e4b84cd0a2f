// A gurdo-sim script read back as a recording to play on a real machine:
// the time of day it starts at, the settings it starts from and its steps.
// The dumps (`screen`, `sound` ...) print nothing there and are passed over.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "pc/input/stepped_input.h"
#include "pc/text/settings_text.h"

// A recording is read whole before it plays: this many bytes at most.
inline constexpr size_t kMaxRecordingBytes = 4 * 1024 * 1024;

// Reads the whole script; a malformed line or an unknown command is
// refused as gurdo-sim refuses it, and so are a line or a recording that
// is too long and a failed read: false, with the line's number and why.
bool ReadRecording(std::istream& in, Recording& recording, int& error_line, std::string& error);
// The same, with the settings the recording names for its start.
bool ReadRecording(std::istream& in, Recording& recording, StartSettings& settings, int& error_line,
                   std::string& error);
