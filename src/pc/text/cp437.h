// Code page 437 as Unicode, for the terminal and for gurdo-sim's screen dumps.
#pragma once

#include <cstdint>
#include <string>

// The Unicode code point shown for a screen byte; 0x00 shows as a blank.
char32_t Cp437ToUnicode(uint8_t byte);

// The same as UTF-8 text.
std::string Cp437ToUtf8(uint8_t byte);

// The screen byte for a code point typed on the keyboard, or -1 when code
// page 437 has no such character.
int UnicodeToCp437(char32_t code_point);
