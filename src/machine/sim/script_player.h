// A gurdo-sim script read back as a recording to play on a real machine:
// the time of day it starts at and its steps. The dumps (`screen`, `sound`
// ...) print nothing there and are passed over.
#pragma once

#include <iosfwd>
#include <string>

#include "machine/frontend/stepped_input.h"

// Reads the whole script; a malformed line or an unknown command is
// refused as gurdo-sim refuses it: false, with the line's number and why.
bool ReadRecording(std::istream& in, Recording& recording, int& error_line, std::string& error);
