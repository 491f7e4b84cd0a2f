// The title screen and the setup menu: one screen, drawn at every pass of
// the main cycle, where the players choose the calculator or a game.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

#include "glyphs/seats.h"
#include "settings/settings.h"

// The 12 characters that close the title band, and the 40-character line
// that "!" writes over it: this port and where to read about it.
inline constexpr std::string_view CreditText = "(Linux port)";
inline constexpr std::string_view ContactLine = "Gurdo for Linux - see its README.md file";
static_assert(CreditText.size() == 12);
static_assert(ContactLine.size() == 40);

// --- the menu's rows and values, where it draws them ---

inline constexpr int kRowPlayers = 1;
inline constexpr int kRowMode = 2;
inline constexpr int kRowSound = 3;

// ModeChoice and SoundChoice: 1 is the left value, 2 the right one.
inline constexpr int kChoiceLeft = 1;
inline constexpr int kChoiceRight = 2;

// The players row, from (kPlayersX, kPlayersY): its values from
// PlayersChoice 0 ("RPN") to 4, each followed by a space, then its label.
inline constexpr int16_t kPlayersX = 10;
inline constexpr int16_t kPlayersY = 11;
inline constexpr std::string_view kPlayerValues[] = {"RPN", "1", "2", "3", "4"};
static_assert(std::size(kPlayerValues) == kSeatCount + 1);
inline constexpr std::string_view kPlayersLabel = "PLAYER(S)";

// The values of the contest/team and sound rows, each pair equally wide.
struct MenuValue {
  int row;     // the MenuRow it belongs to
  int choice;  // the ModeChoice or SoundChoice it stands for
  int16_t x;
  int16_t y;
  std::string_view text;
};
inline constexpr MenuValue kModeAndSoundValues[] = {
    // row      choice        x   y   text
    {kRowMode,  kChoiceLeft,  12, 13, "CONTEST"},
    {kRowMode,  kChoiceRight, 22, 13, " TEAM  "},
    {kRowSound, kChoiceLeft,  10, 15, "SOUND ON "},
    {kRowSound, kChoiceRight, 22, 15, "SOUND OFF"},
};

// The menu's keys, under its rows.
inline constexpr int16_t kMenuKeysX = 31;
inline constexpr int16_t kMenuKeysY = 16;
inline constexpr std::string_view kMenuKeysText = "[ESC]/[CR]";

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
