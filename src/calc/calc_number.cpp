// The calculator's arithmetic, done on exact integers so that each result is
// rounded once, to nearest, a half going up in magnitude.
#include "calc/calc_number.h"

#include <utility>

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr uint64_t kHiddenBit = uint64_t{1} << kFractionBits;
constexpr uint64_t kFractionMask = kHiddenBit - 1;
constexpr int kLargestExponent = 255;

// The 40-bit significand and the power of two that scales it to the value:
// v = Significand(v) x 2^Scale(v).
Wide Significand(const CalcNumber& v) { return Wide{SignificandOf(v)}; }
int Scale(const CalcNumber& v) { return ScaleOf(v); }

int BitLength(Wide n) {
  int length = 0;
  while (n != 0) {
    n >>= 1;
    ++length;
  }
  return length;
}

// The number nearest to magnitude x 2^scale, a half going up. magnitude may
// be the exact value rounded down to a whole number, as long as the rounding
// drops at least one bit: adding a whole half and cutting gives the same
// result for x as for x rounded down, so nothing is lost.
CalcNumber RoundToNumber(bool negative, Wide magnitude, int scale) {
  if (magnitude == 0) return CalcNumber{};
  const int length = BitLength(magnitude);
  if (length > kSignificandBits) {
    const int shift = length - kSignificandBits;
    const Wide dropped = magnitude & ((Wide{1} << shift) - 1);
    const Wide half = Wide{1} << (shift - 1);
    magnitude >>= shift;
    scale += shift;
    if (dropped >= half) ++magnitude;
    if (magnitude == (Wide{1} << kSignificandBits)) {
      magnitude >>= 1;
      ++scale;
    }
  } else {
    magnitude <<= kSignificandBits - length;
    scale -= kSignificandBits - length;
  }
  const int exponent = scale + kFractionBits + kExponentBias;
  if (exponent < 1) return CalcNumber{};
  if (exponent > kLargestExponent) {
    return CalcNumber{static_cast<uint8_t>(kLargestExponent), negative, kFractionMask};
  }
  return CalcNumber{static_cast<uint8_t>(exponent), negative,
                    static_cast<uint64_t>(magnitude) & kFractionMask};
}

// The square root of a 128-bit number, rounded down.
Wide WholeSquareRoot(Wide n) {
  Wide root = 0;
  Wide bit = Wide{1} << 126;
  while (bit > n) bit >>= 2;
  while (bit != 0) {
    if (n >= root + bit) {
      n -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

// Bits below the larger operand of a sum. A difference loses at most one
// leading bit when the smaller operand lost bits, so two would do; the third
// is the customary spare.
constexpr int kSumGuardBits = 3;
// Quotient bits beyond the significand's 40.
constexpr int kQuotientShift = 88;
// Root argument shift (even), giving a root of about 60 bits.
constexpr int kRootShift = 80;

}  // namespace

bool IsZero(const CalcNumber& v) { return v.Exponent == 0; }

uint64_t SignificandOf(const CalcNumber& v) { return kHiddenBit | v.Fraction; }

int ScaleOf(const CalcNumber& v) { return v.Exponent - kExponentBias - kFractionBits; }

CalcNumber NumberFromWhole(uint64_t n) { return RoundToNumber(false, Wide{n}, 0); }

CalcNumber operator+(const CalcNumber& a, const CalcNumber& b) {
  if (IsZero(a)) return b;
  if (IsZero(b)) return a;
  const CalcNumber* big = &a;
  const CalcNumber* small = &b;
  if (Scale(b) > Scale(a)) std::swap(big, small);

  const int scale = Scale(*big) - kSumGuardBits;
  const Wide big_part = Significand(*big) << kSumGuardBits;
  const int gap = Scale(*big) - Scale(*small);
  // The smaller operand on the larger one's scale: rounded down for a sum,
  // up for a difference, so that the result is always rounded down.
  const Wide full = Significand(*small) << kSumGuardBits;
  Wide small_part = 0;
  bool lost_bits = true;
  if (gap < kSignificandBits + kSumGuardBits) {
    small_part = full >> gap;
    lost_bits = (small_part << gap) != full;
  }
  if (big->Negative != small->Negative && lost_bits) ++small_part;

  if (big->Negative == small->Negative) {
    return RoundToNumber(big->Negative, big_part + small_part, scale);
  }
  if (big_part >= small_part) return RoundToNumber(big->Negative, big_part - small_part, scale);
  return RoundToNumber(small->Negative, small_part - big_part, scale);
}

CalcNumber operator-(const CalcNumber& a, const CalcNumber& b) { return a + ChangeSign(b); }

CalcNumber operator*(const CalcNumber& a, const CalcNumber& b) {
  if (IsZero(a) || IsZero(b)) return CalcNumber{};
  return RoundToNumber(a.Negative != b.Negative, Significand(a) * Significand(b),
                       Scale(a) + Scale(b));
}

CalcNumber operator/(const CalcNumber& a, const CalcNumber& b) {
  if (IsZero(a) || IsZero(b)) return CalcNumber{};
  const Wide dividend = Significand(a) << kQuotientShift;
  const Wide divisor = Significand(b);
  return RoundToNumber(a.Negative != b.Negative, dividend / divisor,
                       Scale(a) - kQuotientShift - Scale(b));
}

CalcNumber SquareRoot(const CalcNumber& v) {
  if (IsZero(v)) return CalcNumber{};
  Wide argument = Significand(v);
  int scale = Scale(v);
  if (scale % 2 != 0) {
    argument <<= 1;
    --scale;
  }
  argument <<= kRootShift;
  scale -= kRootShift;
  return RoundToNumber(false, WholeSquareRoot(argument), scale / 2);
}

CalcNumber ChangeSign(const CalcNumber& v) {
  if (IsZero(v)) return v;
  CalcNumber result = v;
  result.Negative = !v.Negative;
  return result;
}

CalcNumber Magnitude(const CalcNumber& v) {
  CalcNumber result = v;
  result.Negative = false;
  return result;
}

std::strong_ordering operator<=>(const CalcNumber& a, const CalcNumber& b) {
  if (a.Negative != b.Negative) {
    return a.Negative ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  // Same sign: the exponent, then the fraction, orders the magnitudes.
  std::strong_ordering magnitude_order = a.Exponent <=> b.Exponent;
  if (magnitude_order == 0) magnitude_order = a.Fraction <=> b.Fraction;
  if (!a.Negative) return magnitude_order;
  return 0 <=> magnitude_order;
}
