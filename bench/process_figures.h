// What the bench tools read of a process from /proc (its CPU time, its
// memory), the time since a moment, and the percentile of a set of measures.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// CPU time of every thread of the process, in nanoseconds.
inline uint64_t CpuNs(pid_t pid) {
  uint64_t total = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    uint64_t run_ns = 0;
    if (schedstat >> run_ns) total += run_ns;
  }
  return total;
}

// A figure of the process's status in kB ("VmRSS:", "VmHWM:"), or -1.
inline long StatusKb(pid_t pid, const char* key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  }
  return -1;
}

// The most resident memory the process has had, in kB.
inline long PeakMemoryKb(pid_t pid) { return StatusKb(pid, "VmHWM:"); }

// The value `fraction` of the way up the sorted values (1: the largest);
// -1 for none.
inline double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

// Microseconds on the steady clock since `start`.
inline double MicrosecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}
