// The settings a recorded run started from, as the `settings` line of a
// recording or script writes them: the settings file's first bytes in hex,
// or "none" when there was no file the program could read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The settings file's record; the program never reads a byte after it.
inline constexpr size_t kStartSettingsBytes = 8;

// A script's `settings` line, read.
struct StartSettings {
  bool named = false;                // the script has the line
  std::optional<std::string> bytes;  // 1 to 8 bytes; nullopt: there was no file
};

// "0100000000000000" (two upper-case hex digits a byte) or "none". An empty
// file is written as none: the program takes it as it takes no file.
std::string StartSettingsText(const std::optional<std::string>& bytes);

// The bytes of exactly such a text (either case of hex digits): 1 to 8
// whole bytes, or "none" for nullopt. False for anything else.
bool ParseStartSettingsText(std::string_view text, std::optional<std::string>& bytes);
