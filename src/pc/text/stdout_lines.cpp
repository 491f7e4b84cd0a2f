// Standard output with Linux line ends.
#include "pc/text/stdout_lines.h"

#include <unistd.h>

#include <cerrno>

std::string WithLinuxLineEnds(std::string_view bytes) {
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Drops only a '\r' directly before '\n': "\r\r\n" becomes "\r\n", and a lone or final '\r'
    // stays.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    line += bytes[i];
  }
  return line;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take only part of the bytes; the loop goes on with the rest. A result of 0 ends it
    // too, so it cannot spin.
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void WriteStdoutLines(std::string_view bytes) { WriteAll(STDOUT_FILENO, WithLinuxLineEnds(bytes)); }
