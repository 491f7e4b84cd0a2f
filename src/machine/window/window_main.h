// The program in a desktop window: what `gurdo --window` runs.
#pragma once

#include <string_view>

#include "machine/machine.h"

// Runs program on a window machine in the named look ("grey" when empty);
// an unknown look is said on standard error and ends with exit code 2.
[[noreturn]] void RunInWindow(std::string_view look_name, void (*program)(Machine&));
