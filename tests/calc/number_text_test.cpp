// The calculator's texts and its entry and range rules: FixedText against the
// exact decimal expansion, the FormatNumber examples, ParseNumber,
// CommitEntry and ClampX.
#include "calc/number_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "calc/calc_state.h"
#include "calc/exact_numbers.h"

namespace {

CalcNumber Whole(uint64_t n) { return NumberFromWhole(n); }

// Fits in 64 bits for k up to 19; k = 0 gives 1.
uint64_t TenTo(int k) {
  uint64_t power = 1;
  for (int i = 0; i < k; ++i) power *= 10;
  return power;
}

// n / 10^k, one rounding.
CalcNumber Decimal(uint64_t n, int k) { return Whole(n) / Whole(TenTo(k)); }

// The exact decimal expansion of |v|: all digits, and how many of them lie
// before the point.
void ExactExpansion(const CalcNumber& v, std::string& digits, size_t& point) {
  const int scale = ScaleOf(v);
  if (scale >= 0) {
    // With no negative power of two left the value is whole, so the shifted significand already
    // holds all its digits and the point goes after the last one.
    digits = DecimalDigits(ShiftLeft(Big(SignificandOf(v)), scale));
    point = digits.size();
    return;
  }
  // m x 2^-n = m x 5^n / 10^n.
  const size_t decimals = static_cast<size_t>(-scale);
  // Multiplying by 5^n keeps the work in whole numbers, so no digit is rounded away. For 0.5 the
  // significand 2^39 has scale -40, and 2^39 x 5^40 gives a 5 followed by 39 zeros.
  digits = DecimalDigits(Big(SignificandOf(v)) * PowerOf(5, -scale));
  // Pads so that at least one digit stands before the point; without it the subtraction for point
  // could wrap below zero. The 40 digits of 0.5 get one zero in front, which leaves point at 1.
  if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
  point = digits.size() - decimals;
}

// FixedText done by hand on the digit string: cut after the 11th decimal or
// the 11th significant digit, whichever comes first, raise the last kept
// digit when the first dropped one is 5 or more, fill with zeros.
std::string ReferenceFixedText(const CalcNumber& v) {
  // Zero has no significant digit, so the search for one further down would find nothing to count
  // from.
  if (IsZero(v)) return "0.00000000000";
  std::string digits;
  size_t point = 0;
  ExactExpansion(v, digits, point);
  digits.append(12, '0');  // room for 11 decimals and the first dropped digit
  const size_t first_significant = digits.find_first_not_of('0');
  // A number of 1 or more is cut by significant digits, a smaller one by decimals. 22/7 has point
  // 1 and its first significant digit at 0, so cut is 11 and 3.1428571428 is kept; 2/3 starts with
  // a padding zero, so cut is 12 and eleven decimals are kept.
  const size_t cut = first_significant < point ? first_significant + 11 : point + 11;
  std::string kept = digits.substr(0, cut);
  if (digits[cut] >= '5') {
    // The carry turns trailing nines into zeros, then raises the digit before them. 22/7 drops a 5
    // and its last 8 becomes 9.
    size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    // Reached when every kept digit was a nine. 999999999999 keeps eleven nines, which become
    // zeros with a new 1 in front, and the point moves one place right so the value is not ten
    // times too small.
    if (i == 0) {
      kept.insert(0, "1");
      ++point;
    } else {
      ++kept[i - 1];
    }
  }
  // The fill replaces whole digits lost to the cut as well as missing decimals, so that both
  // substr calls below find their full length. The min keeps the unsigned subtraction from
  // wrapping.
  kept.append(point + 11 - std::min(kept.size(), point + 11), '0');
  std::string whole = kept.substr(0, point);
  // If the whole part is all zeros the search returns npos; min turns that into the full length,
  // and the emptied text becomes "0" below.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  if (whole.empty()) whole = "0";
  // The sign follows v itself, so a negative number whose kept digits are all zero still gets its
  // "-".
  return (v.Negative ? "-" : "") + whole + "." + kept.substr(point, 11);
}

}  // namespace

TEST(FixedTextTest, MatchesTheExactDecimalExpansion) {
  std::mt19937_64 rng(7);
  // Most cases lie between 2^-45 and 2^46, around the lengths where the cut moves between decimals
  // and significant digits. Every tenth case takes any exponent but 0, which is kept for zero.
  std::uniform_int_distribution<int> exponent(129 - 45, 129 + 45);
  std::uniform_int_distribution<int> any_exponent(1, 255);
  for (int i = 0; i < 5000; ++i) {
    // Braced initializers are evaluated left to right, so exponent, sign and fraction draw from
    // rng in a fixed order.
    const CalcNumber v{static_cast<uint8_t>(i % 10 == 0 ? any_exponent(rng) : exponent(rng)),
                       (rng() & 1) != 0, rng() & ((uint64_t{1} << kFractionBits) - 1)};
    EXPECT_EQ(FixedText(v), ReferenceFixedText(v)) << "e=" << int{v.Exponent} << " f=" << v.Fraction;
  }
}

TEST(FixedTextTest, ADroppedFiveAloneRoundsUp) {
  // K / 2^j with K odd has exactly j decimals, the last a 5: with 12
  // significant digits (or 12 decimals below 1) that 5 is the first dropped
  // digit and nothing follows it.
  std::mt19937_64 rng(8);
  // Odd k below 4096 gives values below 1 with exactly twelve decimals.
  for (uint64_t k = 1; k < 4096; k += 2) {
    const CalcNumber v = Whole(k) / Whole(4096);
    ASSERT_EQ(FixedText(v), ReferenceFixedText(v));
  }
  for (int j = 1; j <= 11; ++j) {
    const uint64_t low = TenTo(11 - j) << j;  // v = K / 2^j from 10^(11-j)
    // K = 2 x odd + 1 runs from low + 1 to 10 x low - 1, so v stays between 10^(11-j) and
    // 10^(12-j): 12 - j whole digits and j decimals, twelve in all. K stays below 2^40, so
    // dividing by a power of two loses nothing.
    std::uniform_int_distribution<uint64_t> odd(low / 2, low * 5 - 1);
    for (int i = 0; i < 200; ++i) {
      const CalcNumber v = Whole(2 * odd(rng) + 1) / Whole(uint64_t{1} << j);
      ASSERT_EQ(FixedText(v), ReferenceFixedText(v)) << "j=" << j;
      // A tie is rounded by magnitude, so the negative number must end in the same digits.
      ASSERT_EQ(FixedText(ChangeSign(v)), ReferenceFixedText(ChangeSign(v)));
    }
  }
  // Both ties follow an even digit, 2, so rounding half to even would give ...062 and ...0312
  // instead.
  EXPECT_EQ(FixedText(Whole(1) / Whole(4096)), "0.00024414063");     // ...0625
  EXPECT_EQ(FixedText(Whole(33554433) / Whole(32)), "1048576.03130000000");  // ...03125
}

TEST(FixedTextTest, CarriesRunThroughNines) {
  // About 9.999999999996 and 0.99999999999996.
  const CalcNumber near_ten = Whole(10) - Decimal(4, 12);
  const CalcNumber near_one = Whole(1) - Decimal(4, 14);
  EXPECT_EQ(FixedText(near_ten), "10.00000000000");
  EXPECT_EQ(FixedText(near_ten), ReferenceFixedText(near_ten));
  EXPECT_EQ(FixedText(ChangeSign(near_ten)), "-10.00000000000");
  EXPECT_EQ(FormatNumber(near_ten), "       10.");
  EXPECT_EQ(FixedText(near_one), "1.00000000000");
  // Whole numbers past 11 digits keep 11 and fill with zeros.
  EXPECT_EQ(FixedText(Whole(999999999999)), "1000000000000.00000000000");
  // The twelfth digit, 2, is dropped without a carry, so the last whole digit reads 0 although the
  // number itself holds it.
  EXPECT_EQ(FixedText(Whole(123456789012)), "123456789010.00000000000");
}

TEST(FormatNumberTest, WorkedExamples) {
  struct Case {
    const char* name;
    CalcNumber v;
    const char* fixed;
    const char* shown;  // leading spaces and the visible text
  };
  // Exponent 129 stands for 2^0 and a zero fraction for a significand of exactly 1.
  const CalcNumber two_to_minus_40{129 - 40, false, 0};  // 2^-40
  const Case cases[] = {
      {"0",            CalcNumber{},                      "0.00000000000",         "        0."},
      {"100",          Whole(100),                        "100.00000000000",       "      100."},
      {"2/3",          Whole(2) / Whole(3),               "0.66666666667",         " 0.6666666"},
      {"-12.5",        ChangeSign(Decimal(125, 1)),       "-12.50000000000",       "     -12.5"},
      {"-0.5",         ChangeSign(Decimal(5, 1)),         "-0.50000000000",        "      -0.5"},
      {"1/7",          Whole(1) / Whole(7),               "0.14285714286",         " 0.1428571"},
      {"22/7",         Whole(22) / Whole(7),              "3.14285714290",         " 3.1428571"},
      {"1234.5678",    Decimal(12345678, 4),              "1234.56780000000",      " 1234.5678"},
      {"12345678",     Whole(12345678),                   "12345678.00000000000",  " 12345678."},
      {"-99999999",    ChangeSign(Whole(99999999)),       "-99999999.00000000000", "-99999999."},
      {"0.0000001",    Decimal(1, 7),                     "0.00000010000",         " 0.0000001"},
      {"-0.0000123",   ChangeSign(Decimal(123, 7)),       "-0.00001230000",        "-0.0000123"},
      {"0.0001234567", Decimal(1234567, 10),              "0.00012345670",         " 0.0001234"},
      {"0.99999999999", Decimal(99999999999, 11),         "0.99999999999",         " 0.9999999"},
      {"1 - 2^-40",    Whole(1) - two_to_minus_40,   "1.00000000000",         "        1."},
      {"0.1 + 0.2",    Decimal(1, 1) + Decimal(2, 1),     "0.30000000000",         "       0.3"},
  };
  for (const Case& c : cases) {
    // The two texts shorten differently: FixedText rounds, while FormatNumber cuts to eight digits
    // and drops trailing zeros but keeps the point. 2/3 ends in 7 in the first and in 6 in the
    // second.
    EXPECT_EQ(FixedText(c.v), c.fixed) << c.name;
    EXPECT_EQ(FormatNumber(c.v), c.shown) << c.name;
  }
  // 1 - 2^-40 is a number of its own, just below 1.
  EXPECT_TRUE(Whole(1) - two_to_minus_40 < Whole(1));
}

TEST(FormatNumberTest, OneThirdTimesThreeStepByStepShowsOne) {
  const CalcNumber third = Whole(1) / Whole(3);
  EXPECT_EQ(FormatNumber(third), " 0.3333333");
  // Rounded to 40 bits, a third is (2^41 + 1) / 3 x 2^-41, slightly too large. Times 3 that is 1 +
  // 2^-41, less than half a step above 1, so it rounds back to 1.
  EXPECT_EQ(FormatNumber(third * Whole(3)), "        1.");
}

TEST(FormatNumberTest, ACarryUpToTenToTheEightShowsTheEightDigitCut) {
  // The numbers from 99999999.9995 up to 10^8: FixedText rounds them to
  // 100000000, nine digits that nine cells cannot hold with a point.
  const CalcNumber step{129 - 13, false, 0};  // 2^-13, their spacing
  for (uint64_t k = 1; k <= 5; ++k) {
    const CalcNumber v = Whole(100000000) - Whole(k) * step;
    // Four steps below is 99999999.99951..., whose first dropped digit is 5 and carries through
    // all the nines. Five steps below is 99999999.99938..., where a 3 is dropped and the nines
    // stay.
    EXPECT_EQ(FixedText(v), k <= 4 ? "100000000.00000000000" : "99999999.99900000000") << k;
    EXPECT_EQ(FormatNumber(v), " 99999999.") << k;
    EXPECT_EQ(FormatNumber(ChangeSign(v)), "-99999999.") << k;
  }
}

TEST(FormatNumberTest, NumbersBelowTheUnderflowLimitShowAsZero) {
  const CalcNumber tiny = Decimal(5, 9);
  EXPECT_EQ(FixedText(tiny), "0.00000000500");
  EXPECT_EQ(FormatNumber(tiny), "        0.");
  EXPECT_EQ(FixedText(ChangeSign(tiny)), "-0.00000000500");
  // The seven decimals that fit are all zero, yet the sign stays.
  EXPECT_EQ(FormatNumber(ChangeSign(tiny)), "       -0.");
}

TEST(ParseNumberTest, OneDivisionOfTheDigitsByAPowerOfTen) {
  EXPECT_EQ(ParseNumber("12."), Whole(12));
  EXPECT_EQ(ParseNumber("0."), CalcNumber{});
  EXPECT_EQ(ParseNumber("007"), Whole(7));
  EXPECT_EQ(ParseNumber("00000000."), CalcNumber{});
  EXPECT_EQ(ParseNumber("12345678"), Whole(12345678));
  EXPECT_EQ(ParseNumber("1234.5678"), Decimal(12345678, 4));

  // 0.1234567 is the CalcNumber nearest 1234567 / 10^7.
  const CalcNumber parsed = ParseNumber("0.1234567");
  // Both bounds are multiplied by 10^7 and compared with 1234567, because the quotient itself has
  // no finite binary form to compare with.
  const RoundingBounds bounds = BoundsOf(parsed);
  const Exact ten_million = ExactOf(Whole(10000000));
  EXPECT_LE(CompareMagnitudes(bounds.low * ten_million, ExactOf(Whole(1234567))), 0);
  EXPECT_GT(CompareMagnitudes(bounds.high * ten_million, ExactOf(Whole(1234567))), 0);
}

TEST(CalcLimitsTest, OverflowIsTenToTheEightAndUnderflowTheNumberNearestTenToMinusSeven) {
  EXPECT_EQ(OverflowLimit, Whole(100000000));
  // The limit must equal what typing 0.0000001 gives; if it were any higher, ClampX would turn
  // that entry into 0.
  EXPECT_EQ(UnderflowLimit, ParseNumber("0.0000001"));
  // 9.99999999999482... x 10^-8, just below 10^-7.
  std::string digits;
  size_t point = 0;
  ExactExpansion(UnderflowLimit, digits, point);
  EXPECT_EQ(digits.substr(point, 22), "0000000999999999999482");
  const RoundingBounds bounds = BoundsOf(UnderflowLimit);
  const Exact ten_million = ExactOf(Whole(10000000));
  EXPECT_LE(CompareMagnitudes(bounds.low * ten_million, ExactOf(Whole(1))), 0);
  EXPECT_GT(CompareMagnitudes(bounds.high * ten_million, ExactOf(Whole(1))), 0);
}

// From 10^8 up in magnitude X is divided by 10^8 and the error is set; below UnderflowLimit it
// becomes zero without an error. The limit itself is kept.
TEST(ClampXTest, KeepsXInTheRangeTheCellsCanShow) {
  struct Case {
    const char* name;
    CalcNumber x;
    CalcNumber expected;
    bool error;
  };
  // Lies between the largest eight-digit whole number and the limit: X keeps its half although the
  // display cuts it off.
  const CalcNumber almost = Whole(199999999) / Whole(2);  // 99999999.5
  const Case cases[] = {
      {"10^8",             Whole(100000000),                  Whole(1),                   true},
      {"99999999.5",       almost,                            almost,                     false},
      {"-2 x 10^8",        ChangeSign(Whole(200000000)),      ChangeSign(Whole(2)),       true},
      {"99999999 + 1",     Whole(99999999) + Whole(1),        Whole(1),                   true},
      {"12345678 x 10",    Whole(12345678) * Whole(10),       Decimal(12345678, 7),       true},
      {"-5 x 10^-8",       ChangeSign(Decimal(5, 8)),         CalcNumber{},               false},
      {"0.0000001",        ParseNumber("0.0000001"),          UnderflowLimit,             false},
      {"0.0000001 / 2",    UnderflowLimit / Whole(2),         CalcNumber{},               false},
      {"0.0000001 x 2",    UnderflowLimit * Whole(2),         ParseNumber("0.0000002"),   false},
      {"-99999999",        ChangeSign(Whole(99999999)),       ChangeSign(Whole(99999999)), false},
      {"0",                CalcNumber{},                      CalcNumber{},               false},
  };
  for (const Case& c : cases) {
    // A fresh state for each case keeps an earlier CalcError from leaking into the next.
    CalcState state{};
    state.StackX = c.x;
    ClampX(state);
    EXPECT_EQ(state.StackX, c.expected) << c.name;
    EXPECT_EQ(state.CalcError, c.error) << c.name;
  }
  CalcState state{};
  state.StackX = almost;
  ClampX(state);
  EXPECT_EQ(FormatNumber(state.StackX), " 99999999.");
  state.StackX = Whole(12345678) * Whole(10);
  ClampX(state);
  EXPECT_EQ(FormatNumber(state.StackX), " 1.2345678");
}

TEST(CommitEntryTest, TurnsTheEntryIntoXAndClearsTheEntryFlags) {
  CalcState state{};
  state.StackX = Whole(5);
  state.StackY = Whole(6);
  state.Entering = true;
  state.HasPoint = true;
  state.LiftDisabled = true;
  state.CalcError = true;
  state.EntryText = "12.";
  // The entry replaces the 5 in X without lifting the stack, so Y still holds 6.
  CommitEntry(state);
  EXPECT_EQ(state.StackX, Whole(12));
  EXPECT_EQ(state.StackY, Whole(6));
  EXPECT_TRUE(state.EntryText.empty());
  EXPECT_FALSE(state.Entering || state.HasPoint || state.LiftDisabled);
  EXPECT_TRUE(state.CalcError);  // left for the redraw

  // Everything typed was rubbed out: X becomes 0.
  state.Entering = true;
  // EntryText is still empty from the first commit, and an empty entry counts as 0 while Entering
  // is set.
  CommitEntry(state);
  EXPECT_EQ(state.StackX, CalcNumber{});

  // Nothing being typed: X stays, LiftDisabled is still cleared.
  state.StackX = Whole(9);
  state.LiftDisabled = true;
  CommitEntry(state);
  EXPECT_EQ(state.StackX, Whole(9));
  EXPECT_FALSE(state.LiftDisabled);
}

TEST(StackTest, LiftCopiesXUpAndDropFillsFromT) {
  CalcState state{};
  state.StackX = Whole(1);
  state.StackY = Whole(2);
  state.StackZ = Whole(3);
  state.StackT = Whole(4);
  // From 1, 2, 3, 4 the lift gives 1, 1, 2, 3: the 4 in T is lost.
  LiftStack(state);
  EXPECT_EQ(state.StackX, Whole(1));
  EXPECT_EQ(state.StackY, Whole(1));
  EXPECT_EQ(state.StackZ, Whole(2));
  EXPECT_EQ(state.StackT, Whole(3));
  // The drop gives 1, 2, 3, 3: T keeps its value while Z receives a copy, so a lift followed by a
  // drop restores all but T.
  DropStack(state);
  EXPECT_EQ(state.StackX, Whole(1));
  EXPECT_EQ(state.StackY, Whole(2));
  EXPECT_EQ(state.StackZ, Whole(3));
  EXPECT_EQ(state.StackT, Whole(3));
}
