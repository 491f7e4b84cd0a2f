// The time of day as text, read strictly: fixed width, each field in range.
#include "pc/clock/clock_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// The limit is inclusive, and value is written only on success. Testing the characters directly
// refuses signs and spaces, so "+5" fails.
bool ParseTwoDigits(std::string_view text, unsigned limit, uint8_t& value) {
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return false;
  const unsigned number = static_cast<unsigned>(text[0] - '0') * 10 + static_cast<unsigned>(text[1] - '0');
  if (number > limit) return false;
  value = static_cast<uint8_t>(number);
  return true;
}

}  // namespace

std::string ClockText(const TimeOfDay& time) {
  char text[16];
  // The width is only a minimum, but four fields of 255 still fit: 15 characters and the
  // terminator fill the 16 bytes.
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", unsigned{time.hours}, unsigned{time.minutes},
                unsigned{time.seconds}, unsigned{time.hundredths});
  return text;
}

bool ParseClockText(std::string_view text, TimeOfDay& time) {
  // The length is tested first, so the indexes and substr calls below stay in range.
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return false;
  TimeOfDay parsed{};
  if (!ParseTwoDigits(text.substr(0, 2), 23, parsed.hours) || !ParseTwoDigits(text.substr(3, 2), 59, parsed.minutes) ||
      !ParseTwoDigits(text.substr(6, 2), 59, parsed.seconds) ||
      !ParseTwoDigits(text.substr(9, 2), 99, parsed.hundredths)) {
    return false;
  }
  // Assigned only once all four fields have passed, so a refused text leaves the caller's time
  // untouched.
  time = parsed;
  return true;
}
