// Exact reference arithmetic for the calculator tests: whole numbers of any
// size and signed dyadic values (a whole number times a power of two), with
// which a result is checked against the rounding rule, never against double.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "calc/calc_number.h"

// A whole number of any size, 32-bit limbs from the lowest, no zero limbs on top.
struct BigWhole {
  std::vector<uint32_t> limbs;
};

inline void Trim(BigWhole& n) {
  while (!n.limbs.empty() && n.limbs.back() == 0) n.limbs.pop_back();
}

inline BigWhole Big(uint64_t value) {
  BigWhole n;
  n.limbs = {static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
  Trim(n);
  return n;
}

inline bool IsZero(const BigWhole& n) { return n.limbs.empty(); }

inline int Compare(const BigWhole& a, const BigWhole& b) {
  if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
  for (size_t i = a.limbs.size(); i-- > 0;) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
  }
  return 0;
}

inline BigWhole operator+(const BigWhole& a, const BigWhole& b) {
  BigWhole sum;
  uint64_t carry = 0;
  for (size_t i = 0; i < std::max(a.limbs.size(), b.limbs.size()); ++i) {
    carry += i < a.limbs.size() ? a.limbs[i] : 0;
    carry += i < b.limbs.size() ? b.limbs[i] : 0;
    sum.limbs.push_back(static_cast<uint32_t>(carry));
    carry >>= 32;
  }
  sum.limbs.push_back(static_cast<uint32_t>(carry));
  Trim(sum);
  return sum;
}

// a - b for a >= b.
inline BigWhole operator-(const BigWhole& a, const BigWhole& b) {
  BigWhole difference;
  int64_t borrow = 0;
  for (size_t i = 0; i < a.limbs.size(); ++i) {
    int64_t limb = int64_t{a.limbs[i]} - borrow - (i < b.limbs.size() ? int64_t{b.limbs[i]} : 0);
    borrow = limb < 0 ? 1 : 0;
    if (limb < 0) limb += int64_t{1} << 32;
    difference.limbs.push_back(static_cast<uint32_t>(limb));
  }
  Trim(difference);
  return difference;
}

inline BigWhole operator*(const BigWhole& a, const BigWhole& b) {
  BigWhole product;
  product.limbs.assign(a.limbs.size() + b.limbs.size() + 1, 0);
  for (size_t i = 0; i < a.limbs.size(); ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < b.limbs.size(); ++j) {
      carry += uint64_t{a.limbs[i]} * b.limbs[j] + product.limbs[i + j];
      product.limbs[i + j] = static_cast<uint32_t>(carry);
      carry >>= 32;
    }
    for (size_t k = i + b.limbs.size(); carry != 0; ++k) {
      carry += product.limbs[k];
      product.limbs[k] = static_cast<uint32_t>(carry);
      carry >>= 32;
    }
  }
  Trim(product);
  return product;
}

inline BigWhole ShiftLeft(const BigWhole& a, int bits) {
  BigWhole power = Big(1);
  for (int i = 0; i < bits / 32; ++i) power.limbs.insert(power.limbs.begin(), 0);
  power.limbs.back() = uint32_t{1} << (bits % 32);
  return a * power;
}

inline BigWhole PowerOf(uint64_t base, int exponent) {
  BigWhole result = Big(1);
  for (int i = 0; i < exponent; ++i) result = result * Big(base);
  return result;
}

inline std::string DecimalDigits(BigWhole n) {
  if (IsZero(n)) return "0";
  std::string digits;
  while (!IsZero(n)) {
    uint64_t remainder = 0;
    for (size_t i = n.limbs.size(); i-- > 0;) {
      const uint64_t part = (remainder << 32) | n.limbs[i];
      n.limbs[i] = static_cast<uint32_t>(part / 10);
      remainder = part % 10;
    }
    Trim(n);
    digits.insert(digits.begin(), static_cast<char>('0' + remainder));
  }
  return digits;
}

// A signed value magnitude x 2^scale.
struct Exact {
  bool negative;
  BigWhole magnitude;
  int scale;
};

inline Exact ExactOf(const CalcNumber& v) {
  if (IsZero(v)) return Exact{false, Big(0), 0};
  return Exact{v.Negative, Big(SignificandOf(v)), ScaleOf(v)};
}

// Both magnitudes on the lower of the two scales.
inline void Align(const Exact& a, const Exact& b, BigWhole& ma, BigWhole& mb) {
  const int scale = std::min(a.scale, b.scale);
  ma = ShiftLeft(a.magnitude, a.scale - scale);
  mb = ShiftLeft(b.magnitude, b.scale - scale);
}

inline int CompareMagnitudes(const Exact& a, const Exact& b) {
  BigWhole ma, mb;
  Align(a, b, ma, mb);
  return Compare(ma, mb);
}

inline Exact operator+(const Exact& a, const Exact& b) {
  BigWhole ma, mb;
  Align(a, b, ma, mb);
  const int scale = std::min(a.scale, b.scale);
  if (a.negative == b.negative) return Exact{a.negative, ma + mb, scale};
  if (Compare(ma, mb) >= 0) return Exact{a.negative && Compare(ma, mb) != 0, ma - mb, scale};
  return Exact{b.negative, mb - ma, scale};
}

inline Exact operator*(const Exact& a, const Exact& b) {
  return Exact{a.negative != b.negative, a.magnitude * b.magnitude, a.scale + b.scale};
}

// The magnitudes that round to r: from low (a tie there goes up to r) up to,
// not including, high (a tie there goes on to the next number).
struct RoundingBounds {
  Exact low;
  Exact high;
};

inline RoundingBounds BoundsOf(const CalcNumber& r) {
  const uint64_t m = SignificandOf(r);
  const int quarter_scale = ScaleOf(r) - 2;
  // Below a power of two the numbers lie twice as close.
  const uint64_t below = m == (uint64_t{1} << kFractionBits) ? 1 : 2;
  return RoundingBounds{Exact{false, Big(4 * m - below), quarter_scale},
                        Exact{false, Big(4 * m + 2), quarter_scale}};
}

inline bool IsWellFormed(const CalcNumber& r) {
  if (r.Exponent == 0) return !r.Negative && r.Fraction == 0;
  return r.Fraction < (uint64_t{1} << kFractionBits);
}

inline Exact Magnitude(const Exact& x) { return Exact{false, x.magnitude, x.scale}; }

// Whether r is the exact value x rounded to nearest, a half up in magnitude.
// ties counts the cases where x lay exactly half-way between two numbers.
inline bool IsRoundingOf(const Exact& x, const CalcNumber& r, int& ties) {
  if (!IsWellFormed(r)) return false;
  if (IsZero(x.magnitude)) return IsZero(r);
  if (IsZero(r) || r.Negative != x.negative) return false;
  const RoundingBounds bounds = BoundsOf(r);
  const int low = CompareMagnitudes(Magnitude(x), bounds.low);
  const int high = CompareMagnitudes(Magnitude(x), bounds.high);
  if (low == 0) ++ties;
  return low >= 0 && high < 0;
}
