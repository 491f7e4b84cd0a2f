// The RPN calculator: its numbers and its loop.
#pragma once

// Shows the calculator and runs it until ESC, 'Q' or 'q'.
void RunCalculator(bool soundOn);
