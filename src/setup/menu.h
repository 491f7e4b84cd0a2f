// The title screen and the setup menu: one screen, drawn at every pass of
// the main cycle, where the players choose the calculator or a game.
#pragma once

#include <string_view>

// The 12 characters that close the title band, and the 40-character line
// that "!" writes over it: this port and where to read about it.
inline constexpr std::string_view CreditText = "(Linux port)";
inline constexpr std::string_view ContactLine = "Gurdo for Linux - see its README.md file";
static_assert(CreditText.size() == 12);
static_assert(ContactLine.size() == 40);

// Clears the screen and draws the title band and the block-letter logo in
// rows 1 to 7; returns at once.
void DrawTitle();

// Runs the menu in rows 9 to 16 until Enter, then sets PlayerCount,
// ContestMode, SoundOn, HighScore and the Handicap marks. ESC leaves the
// program through ExitToDos.
void SetupMenu();
