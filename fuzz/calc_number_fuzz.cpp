// Every operation on two calculator numbers is the correctly rounded one,
// checked against exact arithmetic; no result is a negative zero; every
// number the calculator can hold formats as exactly 10 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "calc/calc_number.h"
#include "calc/number_bytes.h"
#include "calc/calc_state.h"
#include "calc/number_text.h"
#include "calc/exact_numbers.h"

namespace {

// An operand from 6 bytes, its exponent kept where no sum, product or
// quotient of two operands leaves the range: 69 to 189 stand as they are (so
// a seed holds the numbers it was written with), the others are folded in.
CalcNumber Operand(const uint8_t* bytes) {
  CalcNumberBytes layout;
  std::memcpy(layout.data(), bytes, layout.size());
  CalcNumber v = NumberFromBytes(layout);
  if (IsZero(v)) return CalcNumber{};
  v.Exponent = static_cast<uint8_t>(69 + (v.Exponent + 121 - 69) % 121);
  return v;
}

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckRounding(const Exact& exact, const CalcNumber& result) {
  int ties = 0;
  Require(IsRoundingOf(exact, result, ties));
}

// q is a / b rounded: low x |b| <= |a| < high x |b|.
void CheckQuotient(const CalcNumber& a, const CalcNumber& b, const CalcNumber& q) {
  Require(IsWellFormed(q));
  if (IsZero(a)) {
    Require(IsZero(q));
    return;
  }
  Require(q.Negative == (a.Negative != b.Negative));
  const RoundingBounds bounds = BoundsOf(q);
  const Exact divisor = Magnitude(ExactOf(b));
  Require(CompareMagnitudes(bounds.low * divisor, ExactOf(a)) <= 0);
  Require(CompareMagnitudes(bounds.high * divisor, ExactOf(a)) > 0);
}

void CheckRoot(const CalcNumber& a, const CalcNumber& r) {
  Require(IsWellFormed(r) && !r.Negative);
  if (IsZero(a)) {
    Require(IsZero(r));
    return;
  }
  const RoundingBounds bounds = BoundsOf(r);
  Require(CompareMagnitudes(bounds.low * bounds.low, ExactOf(a)) <= 0);
  Require(CompareMagnitudes(bounds.high * bounds.high, ExactOf(a)) > 0);
}

// What ClampX lets the registers hold: zero, or UnderflowLimit <= |v| < 10^8.
bool Held(const CalcNumber& v) {
  const CalcNumber m = Magnitude(v);
  return IsZero(v) || (m >= UnderflowLimit && m < OverflowLimit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  const CalcNumber a = Operand(data);
  const CalcNumber b = Operand(data + 6);
  Require(IsWellFormed(a) && IsWellFormed(b));

  const Exact minus_b{!ExactOf(b).negative && !IsZero(b), ExactOf(b).magnitude, ExactOf(b).scale};
  CheckRounding(ExactOf(a) + ExactOf(b), a + b);
  CheckRounding(ExactOf(a) + minus_b, a - b);
  CheckRounding(ExactOf(a) * ExactOf(b), a * b);
  if (!IsZero(b)) CheckQuotient(a, b, a / b);
  CheckRoot(Magnitude(a), SquareRoot(Magnitude(a)));
  Require(IsWellFormed(ChangeSign(a)) && (IsZero(a) || ChangeSign(ChangeSign(a)) == a));

  for (const CalcNumber& v : {a, b, a + b, a * b}) {
    if (Held(v)) Require(FormatNumber(v).size() == 10);
  }
  return 0;
}
