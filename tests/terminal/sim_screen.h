// gurdo-sim's screens beside a terminal's picture, for the end-to-end
// tests that replay a room's log: its output's last screen, and whether a
// terminal's picture holds it.
#pragma once

#include <sstream>
#include <string>
#include <vector>

// The text's lines.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The 16 rows of gurdo-sim's last `screen` in its output.
inline std::vector<std::string> LastSimScreen(const std::string& output) {
  const std::vector<std::string> lines = Lines(output);
  for (size_t i = lines.size(); i-- > 0;) {
    if (lines[i].rfind("screen @", 0) == 0 && i + 16 < lines.size() + 1) {
      return {lines.begin() + static_cast<long>(i) + 1, lines.begin() + static_cast<long>(i) + 17};
    }
  }
  return {};
}

// Whether a terminal's picture holds the simulated screen's rows, one under
// another.
inline bool PictureHolds(const std::vector<std::string>& terminal, const std::vector<std::string>& screen) {
  if (screen.empty()) return false;
  for (size_t top = 0; top + screen.size() <= terminal.size(); ++top) {
    bool all = true;
    for (size_t row = 0; row < screen.size() && all; ++row) {
      all = terminal[top + row].find(screen[row]) != std::string::npos;
    }
    if (all) return true;
  }
  return false;
}
