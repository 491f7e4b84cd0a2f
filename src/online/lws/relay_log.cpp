// Lines counted over whole seconds; the first line of a new second says
// how many the last ones left out.
#include "online/lws/relay_log.h"

#include "pc/clock/bios_clock.h"
#include "pc/text/stdout_lines.h"

#include <unistd.h>

void RelayLog::Event(const std::string& line, uint64_t now_ns) {
  if (silent_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  if (now_ns >= second_start_ns_ + kNsPerSecond) {
    second_start_ns_ = now_ns;
    lines_this_second_ = 0;
    if (not_shown_ > 0) {
      WriteAll(STDERR_FILENO, "gurdo-relay: " + std::to_string(not_shown_) + " more events not shown\n");
      not_shown_ = 0;
    }
  }
  if (lines_this_second_ >= lines_per_second_) {
    ++not_shown_;
    return;
  }
  ++lines_this_second_;
  WriteAll(STDERR_FILENO, "gurdo-relay: " + line + "\n");
}

void RelayLog::Always(const std::string& line) {
  if (silent_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  WriteAll(STDERR_FILENO, "gurdo-relay: " + line + "\n");
}
