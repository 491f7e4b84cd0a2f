// The program's standard output on Linux: its DOS line ends ("\r\n")
// written as "\n"; and the whole-write that it and the front ends' notes use.
#pragma once

#include <string>
#include <string_view>

std::string WithLinuxLineEnds(std::string_view bytes);

// Writes all of bytes to the file descriptor fd, past interruptions; stops
// at an error.
void WriteAll(int fd, std::string_view bytes);

// Writes bytes to standard output (file descriptor 1) with Linux line ends,
// all of them, past interruptions.
void WriteStdoutLines(std::string_view bytes);
