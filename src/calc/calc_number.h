// The calculator's number: a 40-bit binary floating-point value with one
// rounding per operation, to nearest, a half going up in magnitude.
#pragma once

#include <compare>
#include <cstdint>

// Sign, 8-bit exponent and 39 stored fraction bits behind a hidden 1:
// (-1)^s x (1 + f / 2^39) x 2^(e - 129). Exponent 0 is the value zero, and
// then every field is zero, so two numbers are equal exactly when their
// fields are. There is no negative zero, no infinity and no not-a-number.
struct CalcNumber {
  uint8_t Exponent;   // 0 for zero, else 1..255
  bool Negative;      // never set on zero
  uint64_t Fraction;  // below 2^39

  friend bool operator==(const CalcNumber&, const CalcNumber&) = default;
};

inline constexpr int kFractionBits = 39;
inline constexpr int kSignificandBits = 40;
inline constexpr int kExponentBias = 129;

bool IsZero(const CalcNumber& v);

// A nonzero v is exactly SignificandOf(v) x 2^ScaleOf(v), the significand
// being the 40 bits with the hidden 1 (2^39 to 2^40 - 1).
uint64_t SignificandOf(const CalcNumber& v);
int ScaleOf(const CalcNumber& v);

// Exact below 2^40; a larger whole number is rounded like any result.
CalcNumber NumberFromWhole(uint64_t n);

// The arithmetic. A zero result is always the positive zero. The calculator
// never divides by zero, takes the root of a negative number or leaves the
// range; should it happen, division by zero and a result below 2^-128 give
// zero, the root of a negative number is that of its magnitude, and a result
// beyond the range gives the largest magnitude with the result's sign.
CalcNumber operator+(const CalcNumber& a, const CalcNumber& b);
CalcNumber operator-(const CalcNumber& a, const CalcNumber& b);
CalcNumber operator*(const CalcNumber& a, const CalcNumber& b);
CalcNumber operator/(const CalcNumber& a, const CalcNumber& b);
CalcNumber SquareRoot(const CalcNumber& v);
CalcNumber ChangeSign(const CalcNumber& v);
CalcNumber Magnitude(const CalcNumber& v);

// Orders numbers by value.
std::strong_ordering operator<=>(const CalcNumber& a, const CalcNumber& b);
