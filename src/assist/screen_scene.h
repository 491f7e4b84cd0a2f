// What the program shows, read back from screen memory: the menu, the
// calculator, a game of one to four seats with each seat's keys as its
// legend shows them, and a Y/N question on the bottom row. Touch controls
// and pads follow it to know which keys a button stands for; the program
// itself is not asked.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pc/machine.h"

enum class SceneKind { kOther, kMenu, kCalculator, kGame };
enum class SceneQuestion { kNone, kQuit, kTryAgain };

// One seat's keys as its legend shows them: 4 aim and 4 fire keys with one
// or two players, 2 and 2 with three or four.
struct SeatLegend {
  std::string aim_keys;
  std::string fire_keys;
};

// The menu's cursor row (1 players, 2 contest/team, 3 sound) and the choice
// shown in each row: players 0 (RPN) to 4, mode 1 contest or 2 team, sound
// 1 on or 2 off.
struct MenuChoices {
  int row = 1;
  int players = 1;
  int mode = 1;
  int sound = 1;
};

// One of the menu's values where the menu draws it: its row (1 to 3) and
// the choice it stands for there, its text, and its first cell (1-based).
struct MenuChoiceCell {
  int row;
  int value;
  std::string_view label;
  int column;
  int screen_row;
};

// Every value of the menu's three rows, row by row.
std::span<const MenuChoiceCell> MenuChoiceCells();

struct Scene {
  SceneKind kind = SceneKind::kOther;
  int seat_count = 0;  // kGame: 1 to 4
  SeatLegend seats[4];
  SceneQuestion question = SceneQuestion::kNone;
  MenuChoices menu;  // kMenu
};

// The scene in screen memory (kScreenBytes of character and attribute).
Scene ReadScene(const uint8_t* screen);

// The key bytes a keyboard sends for a seat's aim or fire: its first key,
// a letter in lower case as typed without Shift.
std::string SeatAimKey(const Scene& scene, int seat);
std::string SeatFireKey(const Scene& scene, int seat);

// The menu keys that move from `from` to the choice `value` of menu row
// `row` (arrows up or down to the row, then left or right to the value).
std::string MenuKeysTo(const MenuChoices& from, int row, int value);
