// The program's 40x16 text window as lines: its characters as Unicode and its
// attributes as letters, as gurdo-sim prints them and the browser page reads
// them out.
#pragma once

#include <cstdint>
#include <string>

// The letter for a cell's attribute: '.' normal, 'r' reverse, 'b' blinking,
// 'B' blinking reverse, 'h' hidden, '?' any other.
char AttrLetter(uint8_t attribute);

// The text window's characters: 16 lines of 40 characters, each line ending in
// "\n", code page 437 as UTF-8 (0x00 shows as a blank).
std::string TextWindowCharacterLines(const uint8_t* screen_memory);

// The text window's attributes: 16 lines of 40 letters, each ending in "\n".
std::string TextWindowAttrLines(const uint8_t* screen_memory);
