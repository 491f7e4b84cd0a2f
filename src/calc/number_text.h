// The calculator's numbers as text: the fixed-point expansion, the text of
// the nine display cells, and the value of a typed entry.
#pragma once

#include <string>
#include <string_view>

#include "calc/calc_number.h"

// v with exactly 11 decimals, rounded on its exact decimal expansion to 11
// decimals but to no more than 11 significant digits, a dropped 5 or more
// rounding up in magnitude; positions after the last kept digit are zeros.
std::string FixedText(const CalcNumber& v);

// The display text: at most 8 digits cut (not rounded) from FixedText,
// trailing zeros removed, right-aligned in 9 cells; the '.' takes no cell,
// so a number the calculator holds gives exactly 10 characters.
std::string FormatNumber(const CalcNumber& v);

// The value of an entry of one to eight digits with at most one '.' (never
// first): all its digits as one whole number N, divided once by 10^k, k
// being the number of digits after the point.
CalcNumber ParseNumber(std::string_view text);
