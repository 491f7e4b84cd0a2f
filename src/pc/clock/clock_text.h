// The time of day as scripts and recordings write it (and what else names
// a time of day in text): HH:MM:SS.CC, two digits a field.
#pragma once

#include <string>
#include <string_view>

#include "pc/machine.h"

// "09:05:00.50".
std::string ClockText(const TimeOfDay& time);

// The time of exactly that text; false for anything else.
bool ParseClockText(std::string_view text, TimeOfDay& time);
