// The program's standard output on Linux: its DOS line ends ("\r\n")
// written as "\n".
#pragma once

#include <string>
#include <string_view>

std::string WithLinuxLineEnds(std::string_view bytes);

// Writes bytes to standard output (file descriptor 1) with Linux line ends,
// all of them, past interruptions.
void WriteStdoutLines(std::string_view bytes);
