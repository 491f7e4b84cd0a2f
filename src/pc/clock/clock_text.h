// The time of day as scripts, recordings and the room's welcome write it:
// HH:MM:SS.CC, two digits a field.
#pragma once

#include <string>
#include <string_view>

#include "pc/machine.h"

// "09:05:00.50".
std::string ClockText(const TimeOfDay& time);

// The time of exactly that text; false for anything else.
bool ParseClockText(std::string_view text, TimeOfDay& time);
