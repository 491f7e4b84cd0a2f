// Reading a script or a recording line by line as untrusted input: a line
// has a bounded length, and a read that fails is told apart from the end.
#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>
#include <string>

// No command needs more; a longer line is refused before it is read whole.
inline constexpr size_t kMaxScriptLineBytes = 4096;

enum class ScriptLine {
  kLine,        // a line, without its line end (LF or CR LF)
  kEnd,         // the end of the input
  kTooLong,     // more than kMaxScriptLineBytes before the line end
  kUnreadable,  // the read failed; the reason is given
};

// The next line of `in`. A last line without a line end is a line.
ScriptLine ReadScriptLine(std::istream& in, std::string& line, std::string& reason);

// The message for a line that is too long.
std::string TooLongLineMessage();

// Opens a script or a recording to read: its file descriptor, or -1 with
// the reason (a directory is refused too).
int OpenScriptFile(const char* path, std::string& reason);

// Input from a file descriptor (not owned) whose read errors reach
// ReadScriptLine, instead of looking like the end of the input.
class FileReadBuffer : public std::streambuf {
 public:
  explicit FileReadBuffer(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override;

 private:
  int fd_;
  char buffer_[65536];
};
