// The title band of row 1 and the rule lines across the window, which the
// game board and the calculator share.
#pragma once

#include <cstdint>

// Where the band's BoardTitle starts, in row 1.
inline constexpr int16_t kTitleColumn = 11;

// Clears the screen and writes BoardTitle in reverse video in columns 11 to
// 30 of row 1; leaves the attribute at normal.
void DrawTitleBand();

// A line of 0xC4 across the 40 columns of the window in `row`, in the
// attribute in force.
void DrawRuleLine(int16_t row);
