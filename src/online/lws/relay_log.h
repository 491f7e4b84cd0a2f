// The relay's log on standard error: one line an event (a refused or cut
// off connection, with its address and the reason), at most so many lines
// a second; the events past that are counted in one line of their own.
// Every thread of the relay writes to the one log.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

class RelayLog {
 public:
  explicit RelayLog(int lines_per_second = 10) : lines_per_second_(lines_per_second) {}

  void Event(const std::string& line, uint64_t now_ns);
  // Nothing is written (the relay inside gurdo --host).
  void Silence() { silent_ = true; }
  // Also past the lines of a second: the relay's start and end.
  void Always(const std::string& line);

 private:
  std::mutex mutex_;
  int lines_per_second_;
  bool silent_ = false;
  uint64_t second_start_ns_ = 0;
  int lines_this_second_ = 0;
  uint64_t not_shown_ = 0;
};
