// Numbers right-aligned in a field.
#include "console/number_field.h"

// Left-pads the decimal text with spaces; comparing as int lets a negative width add none.
std::string RightAligned(int32_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
  }
  return digits;
}
