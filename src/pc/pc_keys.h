// The key bytes of the PC keyboard as the program reads them: the control
// keys as their bytes, the extended keys as the scan code that follows a 0.
#pragma once

#include <cstdint>

inline constexpr uint8_t kKeyBackspace = 8;
inline constexpr uint8_t kKeyTab = 9;
inline constexpr uint8_t kKeyEnter = 13;
inline constexpr uint8_t kKeyEsc = 27;

// Scan codes of the extended keys. The arrows are also the capital letters
// H, K, M and P.
inline constexpr uint8_t kScanBackTab = 15;  // Shift+Tab
inline constexpr uint8_t kScanF1 = 59;
inline constexpr uint8_t kScanF2 = 60;
inline constexpr uint8_t kScanF3 = 61;
inline constexpr uint8_t kScanF4 = 62;
inline constexpr uint8_t kScanF5 = 63;
inline constexpr uint8_t kScanF6 = 64;
inline constexpr uint8_t kScanF7 = 65;
inline constexpr uint8_t kScanF8 = 66;
inline constexpr uint8_t kScanF9 = 67;
inline constexpr uint8_t kScanF10 = 68;
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPgUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPgDn = 81;
inline constexpr uint8_t kScanIns = 82;
inline constexpr uint8_t kScanDel = 83;

// One key as the front ends hand it to the program: no byte at all, one
// character byte, or 0 and an extended key's scan code.
struct PcKey {
  uint8_t bytes[2];
  int count;  // 0, 1 or 2 key bytes for the program

  static constexpr PcKey None() { return {{0, 0}, 0}; }
  static constexpr PcKey Character(uint8_t byte) { return {{byte, 0}, 1}; }
  static constexpr PcKey Extended(uint8_t scan_code) { return {{0, scan_code}, 2}; }
};
