// The RPN calculator: its numbers and its loop.
#pragma once

#include <cstdint>
#include <string_view>

// The calculator's name, at (kCalcNameX, kCalcNameY) under the title band.
inline constexpr int16_t kCalcNameX = 2;
inline constexpr int16_t kCalcNameY = 2;
inline constexpr std::string_view kCalcName = "RPN-calc";

// Shows the calculator and runs it until ESC, 'Q' or 'q'.
void RunCalculator(bool soundOn);

// The key legend of rows 4, 6 and 8; leaves the attribute at reverse video.
void DrawKeyLegend();
