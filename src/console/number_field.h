// Numbers as the screen shows them: decimal, right-aligned in a field.
#pragma once

#include <cstdint>
#include <string>

// A number in decimal, right-aligned in a field of width characters; a wider
// number makes the text longer.
std::string RightAligned(int32_t value, int width);
