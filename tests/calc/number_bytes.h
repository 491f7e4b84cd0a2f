// The calculator number's 6-byte layout in memory, for the tests and the
// fuzz targets: byte 0 the exponent, bytes 1 to 5 the fraction as a
// little-endian 40-bit field whose top bit holds the sign.
#pragma once

#include <array>
#include <cstdint>

#include "calc/calc_number.h"

using CalcNumberBytes = std::array<uint8_t, 6>;

inline constexpr uint64_t kNumberSignBit = uint64_t{1} << kFractionBits;

inline CalcNumberBytes NumberToBytes(const CalcNumber& v) {
  const uint64_t field = v.Fraction | (v.Negative ? kNumberSignBit : 0);
  CalcNumberBytes bytes{};
  bytes[0] = v.Exponent;
  for (int i = 0; i < 5; ++i) bytes[1 + i] = static_cast<uint8_t>(field >> (8 * i));
  return bytes;
}

inline CalcNumber NumberFromBytes(const CalcNumberBytes& bytes) {
  if (bytes[0] == 0) return CalcNumber{};
  uint64_t field = 0;
  for (int i = 0; i < 5; ++i) field |= uint64_t{bytes[1 + i]} << (8 * i);
  return CalcNumber{bytes[0], (field & kNumberSignBit) != 0, field & (kNumberSignBit - 1)};
}
