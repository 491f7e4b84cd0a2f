// Lines of at most kMaxScriptLineBytes, read straight from the stream's
// buffer, and a file buffer that reports a failed read as one.
#include "pc/sim/script_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Thrown by FileReadBuffer through the stream's buffer calls.
struct ReadFailure {
  int error_number;
};

}  // namespace

int OpenScriptFile(const char* path, std::string& reason) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    reason = "it is a directory";
  } else {
    return fd;
  }
  if (fd >= 0) close(fd);
  return -1;
}

FileReadBuffer::int_type FileReadBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    const ssize_t got = read(fd_, buffer_, sizeof buffer_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ReadFailure{errno};
    if (got == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
  }
}

ScriptLine ReadScriptLine(std::istream& in, std::string& line, std::string& reason) {
  using Traits = std::streambuf::traits_type;
  line.clear();
  std::streambuf* const buffer = in.rdbuf();
  if (buffer == nullptr) return ScriptLine::kEnd;
  try {
    for (;;) {
      const Traits::int_type c = buffer->sbumpc();
      if (Traits::eq_int_type(c, Traits::eof())) {
        if (line.empty()) return ScriptLine::kEnd;
        break;
      }
      if (c == '\n') break;
      // One byte more than a line may hold: room for the CR of a CR LF.
      if (line.size() > kMaxScriptLineBytes) return ScriptLine::kTooLong;
      line += Traits::to_char_type(c);
    }
  } catch (const ReadFailure& failure) {
    reason = std::strerror(failure.error_number);
    return ScriptLine::kUnreadable;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.size() > kMaxScriptLineBytes ? ScriptLine::kTooLong : ScriptLine::kLine;
}

std::string TooLongLineMessage() {
  return "the line is longer than " + std::to_string(kMaxScriptLineBytes) + " bytes";
}
