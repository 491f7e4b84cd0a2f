// Whole files as bytes, for tests that look at "gurdo.cfg" on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "settings/settings.h"

inline std::string ReadFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A settings record as it stands on disk: the high score little-endian at
// offset 3, the check byte last (by default the right one).
inline std::string RecordBytes(uint8_t players, uint8_t contest, uint8_t sound, int32_t score,
                               uint8_t check) {
  const uint32_t s = static_cast<uint32_t>(score);
  const char bytes[8] = {static_cast<char>(players),       static_cast<char>(contest),
                         static_cast<char>(sound),         static_cast<char>(s & 0xFF),
                         static_cast<char>(s >> 8 & 0xFF), static_cast<char>(s >> 16 & 0xFF),
                         static_cast<char>(s >> 24),       static_cast<char>(check)};
  return std::string(bytes, 8);
}

inline std::string RecordBytes(uint8_t players, uint8_t contest, uint8_t sound, int32_t score) {
  return RecordBytes(players, contest, sound, score, CheckValue(score));
}
