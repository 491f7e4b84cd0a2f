// The seats' panels: where each one stands and which way it reads, the keys
// of every seat, and the one way the game writes into a panel.
#include "glyphs/panels.h"

#include "console/screen.h"
#include "glyphs/fonts.h"

// Indexed [PlayerCount][Seat]; PlayerCount 0 (the calculator) and seat 0 are
// never used.
const PanelPlace PanelOrigin[5][5] = {
    // -       seat 1    seat 2    seat 3    seat 4
    {{0, 0}, {0, 0},   {0, 0},   {0, 0},   {0, 0}},   // no players
    {{0, 0}, {9, 7},   {0, 0},   {0, 0},   {0, 0}},   // 1 player
    {{0, 0}, {9, 3},   {9, 10},  {0, 0},   {0, 0}},   // 2 players
    {{0, 0}, {13, 10}, {7, 1},   {34, 16}, {0, 0}},   // 3 players
    {{0, 0}, {13, 12}, {7, 1},   {34, 16}, {28, 5}},  // 4 players
};

const int16_t PanelOrientation[5][5] = {
    // -  seat 1  seat 2  seat 3  seat 4
    {0, 0,      0,      0,      0},  // no players
    {0, 0,      0,      0,      0},  // 1 player
    {0, 0,      0,      0,      0},  // 2 players
    {0, 0,      1,      2,      0},  // 3 players
    {0, 0,      1,      2,      3},  // 4 players
};

const std::string_view AimKeys[5][5] = {
    // -   seat 1   seat 2   seat 3  seat 4
    {" ", " ",     " ",     " ",    " "},   // no players
    {" ", "QUAS",  " ",     " ",    " "},   // 1 player
    {" ", "QWAS",  "U7J4",  " ",    " "},   // 2 players
    {" ", "CV",    "QW",    "3M",   " "},   // 3 players
    {" ", "CV",    "QW",    "3M",   "7U"},  // 4 players
};

const std::string_view FireKeys[5][5] = {
    // -   seat 1   seat 2   seat 3  seat 4
    {" ", " ",     " ",     " ",    " "},   // no players
    {" ", "OPKL",  " ",     " ",    " "},   // 1 player
    {" ", "RTDF",  "P/L*",  " ",    " "},   // 2 players
    {" ", "BN",    "ZX",    "9O",   " "},   // 3 players
    {" ", "BN",    "ZX",    "9O",   "RE"},  // 4 players
};

void DrawPanelText(int16_t players, int16_t seat, std::string_view text) {
  if (players < 1 || players > kSeatCount || seat < 1 || seat > players) return;
  const PanelPlace origin = PanelOrigin[players][seat];
  const int16_t orientation = PanelOrientation[players][seat];
  GotoXY(origin.x, origin.y);
  // A character takes a position exactly when its font moves the cursor on.
  // Past the last position a text would leave the window (for seat 3 of
  // three or four players, the screen), so the rest of it is dropped.
  int positions = 0;
  for (const char ch : text) {
    if (positions == kPanelPositions) break;
    const int16_t x = Screen.CursorX;
    const int16_t y = Screen.CursorY;
    if (players < 3) {
      DrawBlockChar(static_cast<uint8_t>(ch));
    } else {
      DrawLineChar(orientation, static_cast<uint8_t>(ch));
    }
    if (Screen.CursorX != x || Screen.CursorY != y) ++positions;
  }
}
