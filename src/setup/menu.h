// The title screen and the setup menu: one screen, drawn at every pass of
// the main cycle, where the players choose the calculator or a game.
#pragma once

#include <cstdint>
#include <string_view>

#include "glyphs/seats.h"
#include "settings/settings.h"

// The 12 characters that close the title band, and the 40-character line
// that "!" writes over it: this port and where to read about it.
inline constexpr std::string_view CreditText = "(Linux port)";
inline constexpr std::string_view ContactLine = "Gurdo for Linux - see its README.md file";
static_assert(CreditText.size() == 12);
static_assert(ContactLine.size() == 40);

// Clears the screen and draws the title band and the block-letter logo in
// rows 1 to 7; returns at once.
void DrawTitle();

// What the players chose: to leave the program (ESC), the calculator or a
// game (Enter).
enum class MenuChoice : uint8_t { kLeave, kCalculator, kGame };

// Every menu starts without marks; they never come from the file.
struct MenuResult {
  MenuChoice Choice;
  SettingsChoices Choices;        // PlayerCount 0 for the calculator
  bool Handicap[kSeatCount + 1];  // the marks of seats 1..4
};

// Runs the menu in rows 9 to 16 until Enter or ESC, starting from the
// Settings record when it is valid, and returns what was chosen.
MenuResult SetupMenu();
