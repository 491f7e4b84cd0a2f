// The 40-bit arithmetic: every result checked against the exact value and
// the rounding rule over many generated operands, ties included.
#include "calc/calc_number.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "calc/number_text.h"
#include "calc/exact_numbers.h"
#include "calc/number_bytes.h"

namespace {

// Each generator is seeded with a constant, so a failing pair comes back on the next run.
constexpr int kOperandPairs = 20000;

std::string Describe(const CalcNumber& v) {
  char text[64];
  std::snprintf(text, sizeof text, "{e=%u %c f=0x%010llx}", unsigned{v.Exponent},
                v.Negative ? '-' : '+', static_cast<unsigned long long>(v.Fraction));
  return text;
}

// Operands with fractions of several kinds: random bits, all ones, none,
// only the top few (these make ties in products), only the low ones.
CalcNumber RandomNumber(std::mt19937_64& rng, int lowest_exponent, int highest_exponent) {
  // Callers keep the range within 1 to 255, so no zero is generated: exponent 0 belongs to zero.
  // The draw is an int because the standard distribution is not defined for uint8_t.
  std::uniform_int_distribution<int> exponent(lowest_exponent, highest_exponent);
  const uint64_t all_bits = (uint64_t{1} << kFractionBits) - 1;
  CalcNumber v{static_cast<uint8_t>(exponent(rng)), (rng() & 1) != 0, 0};
  switch (rng() % 5) {
    case 0: v.Fraction = all_bits; break;
    case 1: v.Fraction = 0; break;
    // Bits 36 to 38 are the top three of the 39. Such a significand has four bits at most, so its
    // product with a 40-bit one has at most 44, and the few bits cut off are often exactly a half.
    case 2: v.Fraction = rng() & (uint64_t{7} << 36); break;
    case 3: v.Fraction = rng() & 0xFFFF; break;
    default: v.Fraction = rng() & all_bits; break;
  }
  return v;
}

// A number exactly k halves of a's last place, with the given sign.
CalcNumber HalvesOfLastPlace(const CalcNumber& a, int k, bool negative) {
  // k = 1 is the half itself; k = 3 is 1.5 x 2^-1 last places.
  const uint64_t fraction = k == 3 ? uint64_t{1} << (kFractionBits - 1) : 0;
  // An exponent lower by 40 is one place below a's last. For a = 1, exponent 129, this gives 89,
  // which is 2^-40, half of the last place 2^-39. The exponent of a must be above 40; the caller's
  // are at least 69.
  return CalcNumber{static_cast<uint8_t>(a.Exponent - kSignificandBits), negative, fraction};
}

}  // namespace

TEST(CalcNumberTest, SumsAndDifferencesAreCorrectlyRounded) {
  std::mt19937_64 rng(1);
  int ties = 0;
  for (int i = 0; i < kOperandPairs; ++i) {
    // Exponents 60 apart at most make gaps past the whole significand.
    const CalcNumber a = RandomNumber(rng, 129 - 60, 129 + 60);
    CalcNumber b = RandomNumber(rng, 129 - 60, 129 + 60);
    // With k = 1 the exact result lies half-way between two neighbours, unless a is a power of two
    // and the half is taken away from it. That is 2500 of the pairs, each used for a sum and a
    // difference, so over 2000 ties can be demanded below.
    if (i % 4 == 0) b = HalvesOfLastPlace(a, i % 8 == 0 ? 1 : 3, (rng() & 1) != 0);
    // The sum cancels completely. These indexes are not multiples of 4, so no tie operand is
    // overwritten.
    if (i % 16 == 1) b = ChangeSign(a);
    EXPECT_TRUE(IsRoundingOf(ExactOf(a) + ExactOf(b), a + b, ties))
        << Describe(a) << " + " << Describe(b) << " gave " << Describe(a + b);
    const Exact minus_b = ExactOf(ChangeSign(b));
    EXPECT_TRUE(IsRoundingOf(ExactOf(a) + minus_b, a - b, ties))
        << Describe(a) << " - " << Describe(b) << " gave " << Describe(a - b);
  }
  EXPECT_GT(ties, 2000);
}

// The exponents 69 to 189 keep the results in range: a product has at least 69 + 69 - 129 = 9 and
// at most 189 + 189 - 129 + 1 = 250, so neither overflow nor underflow disturbs the rounding
// check.
TEST(CalcNumberTest, ProductsAreCorrectlyRounded) {
  std::mt19937_64 rng(2);
  int ties = 0;
  for (int i = 0; i < kOperandPairs; ++i) {
    const CalcNumber a = RandomNumber(rng, 129 - 60, 129 + 60);
    const CalcNumber b = RandomNumber(rng, 129 - 60, 129 + 60);
    EXPECT_TRUE(IsRoundingOf(ExactOf(a) * ExactOf(b), a * b, ties))
        << Describe(a) << " * " << Describe(b) << " gave " << Describe(a * b);
  }
  EXPECT_GT(ties, 500);
}

TEST(CalcNumberTest, QuotientsAreCorrectlyRounded) {
  std::mt19937_64 rng(3);
  int ties = 0;  // a quotient of 40-bit numbers never lies half-way
  for (int i = 0; i < kOperandPairs; ++i) {
    const CalcNumber a = RandomNumber(rng, 129 - 60, 129 + 60);
    const CalcNumber b = RandomNumber(rng, 129 - 60, 129 + 60);
    const CalcNumber q = a / b;
    // q rounds a / b when low x |b| <= |a| < high x |b|, with q's sign.
    ASSERT_TRUE(IsWellFormed(q) && !IsZero(q)) << Describe(a) << " / " << Describe(b);
    EXPECT_EQ(q.Negative, a.Negative != b.Negative);
    // Multiplying the bounds by the divisor avoids an exact division. The low bound counts as
    // inside and the high one as outside because a half-way value goes to the larger magnitude.
    const RoundingBounds bounds = BoundsOf(q);
    const Exact divisor = Magnitude(ExactOf(b));
    EXPECT_LE(CompareMagnitudes(bounds.low * divisor, ExactOf(a)), 0)
        << Describe(a) << " / " << Describe(b) << " gave " << Describe(q);
    EXPECT_GT(CompareMagnitudes(bounds.high * divisor, ExactOf(a)), 0)
        << Describe(a) << " / " << Describe(b) << " gave " << Describe(q);
  }
  EXPECT_EQ(ties, 0);
}

TEST(CalcNumberTest, SquareRootsAreCorrectlyRounded) {
  std::mt19937_64 rng(4);
  for (int i = 0; i < kOperandPairs; ++i) {
    // The whole exponent range can be used, since a root lies nearer to 1 than its operand:
    // exponent 1 gives 65 and 255 gives 192. Squaring the bounds below does without an exact root.
    const CalcNumber a = Magnitude(RandomNumber(rng, 1, 255));
    const CalcNumber r = SquareRoot(a);
    ASSERT_TRUE(IsWellFormed(r) && !IsZero(r) && !r.Negative) << Describe(a);
    const RoundingBounds bounds = BoundsOf(r);
    EXPECT_LE(CompareMagnitudes(bounds.low * bounds.low, ExactOf(a)), 0)
        << "root of " << Describe(a) << " gave " << Describe(r);
    EXPECT_GT(CompareMagnitudes(bounds.high * bounds.high, ExactOf(a)), 0)
        << "root of " << Describe(a) << " gave " << Describe(r);
  }
  EXPECT_EQ(SquareRoot(NumberFromWhole(144)), NumberFromWhole(12));
  EXPECT_EQ(SquareRoot(CalcNumber{}), CalcNumber{});
}

TEST(CalcNumberTest, TiesRoundAwayFromZero) {
  const CalcNumber one = NumberFromWhole(1);
  const CalcNumber half_last_place{129 - 40, false, 0};  // 2^-40
  const CalcNumber next_after_one{129, false, 1};        // 1 + 2^-39
  // Rounding half to even would give 1 here, so this tells the two rules apart.
  EXPECT_EQ(one + half_last_place, next_after_one);
  EXPECT_EQ(ChangeSign(one) - half_last_place, ChangeSign(next_after_one));
  // 2^40 + 1 lies half-way between 2^40 and 2^40 + 2.
  EXPECT_EQ(NumberFromWhole((uint64_t{1} << 40) + 1), NumberFromWhole((uint64_t{1} << 40) + 2));
  // 1.5 x (1 + 2^-39) = 1.5 + 1.5 x 2^-39, half-way between two neighbours.
  const CalcNumber one_and_a_half{129, false, uint64_t{1} << 38};
  // The neighbours have the fractions 2^38 + 1 and 2^38 + 2, and the larger one must win.
  EXPECT_EQ(one_and_a_half * next_after_one, (CalcNumber{129, false, (uint64_t{1} << 38) + 2}));
}

TEST(CalcNumberTest, ZeroIsAlwaysThePositiveZero) {
  const CalcNumber zero{};
  const CalcNumber minus_three = ChangeSign(NumberFromWhole(3));
  EXPECT_EQ(ChangeSign(zero), zero);
  EXPECT_EQ(minus_three - minus_three, zero);
  EXPECT_EQ(minus_three + NumberFromWhole(3), zero);
  // The signs differ, so the usual sign rule alone would make this zero, and the quotient below,
  // negative.
  EXPECT_EQ(minus_three * zero, zero);
  EXPECT_EQ(zero / minus_three, zero);
  EXPECT_EQ(zero - minus_three, NumberFromWhole(3));
  EXPECT_EQ(minus_three + zero, minus_three);
}

TEST(CalcNumberTest, CompareOrdersByValue) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < kOperandPairs; ++i) {
    const CalcNumber a = RandomNumber(rng, 1, 255);
    // Two random draws hardly ever match, so every tenth pair is made equal.
    const CalcNumber b = i % 10 == 0 ? a : RandomNumber(rng, 1, 255);
    const Exact difference = ExactOf(a) + ExactOf(ChangeSign(b));
    const int expected = IsZero(difference.magnitude) ? 0 : difference.negative ? -1 : 1;
    const auto order = a <=> b;
    const int got = order < 0 ? -1 : order > 0 ? 1 : 0;
    EXPECT_EQ(got, expected) << Describe(a) << " <=> " << Describe(b);
  }
  const CalcNumber zero{};
  EXPECT_TRUE(ChangeSign(NumberFromWhole(1)) < zero);
  EXPECT_TRUE(zero < (CalcNumber{1, false, 0}));
  EXPECT_TRUE(ChangeSign(NumberFromWhole(2)) < ChangeSign(NumberFromWhole(1)));
}

TEST(CalcNumberTest, SixByteLayout) {
  // -1.5: exponent 129, fraction 2^38, the sign in bit 7 of byte 5.
  const CalcNumber minus_one_and_a_half{129, true, uint64_t{1} << 38};
  // The fraction is stored low byte first in bytes 1 to 5. Its bit 38 is bit 6 of byte 5, so 0x40
  // together with the sign 0x80 gives 0xC0.
  EXPECT_EQ(NumberToBytes(minus_one_and_a_half), (CalcNumberBytes{0x81, 0, 0, 0, 0, 0xC0}));
  EXPECT_EQ(NumberToBytes(CalcNumber{}), (CalcNumberBytes{0, 0, 0, 0, 0, 0}));
  // 10^8: 1.490116119384765625 x 2^26.
  EXPECT_EQ(NumberToBytes(NumberFromWhole(100000000)),
            (CalcNumberBytes{155, 0x00, 0x00, 0x20, 0xBC, 0x3E}));

  std::mt19937_64 rng(6);
  for (int i = 0; i < 1000; ++i) {
    const CalcNumber v = RandomNumber(rng, 1, 255);
    EXPECT_EQ(NumberFromBytes(NumberToBytes(v)), v) << Describe(v);
  }
}

TEST(CalcNumberTest, FaultsTheCalculatorNeverCausesGiveFixedResults) {
  const CalcNumber largest{255, false, (uint64_t{1} << kFractionBits) - 1};
  const CalcNumber smallest{1, false, 0};  // 2^-128
  // Twice the largest number would need exponent 256, so the result stays at the largest, with its
  // sign kept in the next line. Half of the smallest would need exponent 0 and becomes zero.
  EXPECT_EQ(largest * NumberFromWhole(2), largest);
  EXPECT_EQ(ChangeSign(largest) - largest, ChangeSign(largest));
  EXPECT_EQ(smallest / NumberFromWhole(2), CalcNumber{});
  EXPECT_EQ(smallest * smallest, CalcNumber{});
  EXPECT_EQ(NumberFromWhole(5) / CalcNumber{}, CalcNumber{});
  EXPECT_EQ(SquareRoot(ChangeSign(NumberFromWhole(4))), NumberFromWhole(2));
}
