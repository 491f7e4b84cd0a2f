// The RPN calculator: its numbers and its loop.
#pragma once

// Shows the calculator and runs it until ESC, 'Q' or 'q'.
void RunCalculator(bool soundOn);

// The key legend of rows 4, 6 and 8; leaves the attribute at reverse video.
void DrawKeyLegend();
