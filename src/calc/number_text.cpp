// FixedText, FormatNumber and ParseNumber, on the exact value of the number.
#include "calc/number_text.h"

#include <cstdint>

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr int kFixedDecimals = 11;
constexpr int kFixedDigits = 11;
constexpr int kShownDigits = 8;
constexpr int kDisplayCells = 9;
constexpr uint64_t kShownLimit = 100000000;  // 10^8, the first number of nine digits

Wide PowerOf(Wide base, int exponent) {
  Wide result = 1;
  for (int i = 0; i < exponent; ++i) result *= base;
  return result;
}

std::string DecimalDigits(Wide n) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n != 0);
  return digits;
}

// m x 2^p x 10^s rounded to a whole number, a half going up. Good for
// every m below 2^40 and p of a CalcNumber, with s such that the result is
// below 10^12 (s at most 11, and s at least -28 since the numbers stay
// below 10^39).
Wide RoundedScaledValue(Wide m, int p, int s) {
  if (s >= 0) {
    const Wide x = m * PowerOf(5, s);  // below 2^66
    const int t = p + s;               // x x 2^t is the value wanted
    if (t >= 0) return x << t;
    const int shift = -t;
    if (shift >= 128) return 0;  // far below a half
    Wide result = x >> shift;
    if ((x & ((Wide{1} << shift) - 1)) >= (Wide{1} << (shift - 1))) ++result;
    return result;
  }
  // Large numbers: divide by 10^-s, of which 2^-s may cancel a power of two.
  const int t = p + s;
  Wide dividend = m;
  Wide divisor = PowerOf(5, -s);
  if (t >= 0) {
    dividend <<= t;
  } else {
    divisor <<= -t;
  }
  Wide result = dividend / divisor;
  if (2 * (dividend % divisor) >= divisor) ++result;
  return result;
}

}  // namespace

std::string FixedText(const CalcNumber& v) {
  if (IsZero(v)) return "0." + std::string(kFixedDecimals, '0');
  const Wide m = SignificandOf(v);
  const int p = ScaleOf(v);

  // The integer part's digits count among the 11 significant ones.
  Wide whole = 0;
  if (p >= 0) {
    whole = m << p;
  } else if (-p < kSignificandBits) {
    whole = m >> -p;
  }
  const int whole_digits = whole == 0 ? 0 : static_cast<int>(DecimalDigits(whole).size());
  const int decimals = whole_digits == 0 ? kFixedDecimals : kFixedDigits - whole_digits;

  // The kept digits, then zeros for the integer positions past the 11th.
  std::string digits = DecimalDigits(RoundedScaledValue(m, p, decimals));
  int kept_decimals = decimals;
  if (kept_decimals < 0) {
    digits.append(static_cast<size_t>(-kept_decimals), '0');
    kept_decimals = 0;
  }
  const size_t needed = static_cast<size_t>(kept_decimals) + 1;
  if (digits.size() < needed) digits.insert(0, needed - digits.size(), '0');

  const size_t point = digits.size() - static_cast<size_t>(kept_decimals);
  std::string text = v.Negative ? "-" : "";
  text += digits.substr(0, point);
  text += '.';
  text += digits.substr(point);
  text.append(static_cast<size_t>(kFixedDecimals - kept_decimals), '0');
  return text;
}

std::string FormatNumber(const CalcNumber& v) {
  std::string text = FixedText(v);
  // A number just below 10^8 that FixedText rounds up to 100000000 would be
  // cut to 10000000 without its point and show as 1; it shows its own cut.
  const size_t whole_digits = text.find('.') - (v.Negative ? 1 : 0);
  if (whole_digits > kShownDigits && Magnitude(v) < NumberFromWhole(kShownLimit)) {
    text = v.Negative ? "-99999999." : "99999999.";
  }
  size_t cut = text.size();
  int digits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.' || text[i] == '-') continue;
    if (++digits == kShownDigits) {
      cut = i + 1;
      break;
    }
  }
  if (cut < text.size() && text[cut] == '.') ++cut;
  text.resize(cut);
  while (!text.empty() && text.back() == '0') text.pop_back();

  int cells = 0;
  for (const char ch : text) {
    if (ch != '.') ++cells;
  }
  if (cells < kDisplayCells) text.insert(0, static_cast<size_t>(kDisplayCells - cells), ' ');
  return text;
}

CalcNumber ParseNumber(std::string_view text) {
  uint64_t whole = 0;
  int decimals = 0;
  bool after_point = false;
  for (const char ch : text) {
    if (ch == '.') {
      after_point = true;
      continue;
    }
    whole = whole * 10 + static_cast<uint64_t>(ch - '0');
    if (after_point) ++decimals;
  }
  const uint64_t scale = static_cast<uint64_t>(PowerOf(10, decimals));
  return NumberFromWhole(whole) / NumberFromWhole(scale);
}
