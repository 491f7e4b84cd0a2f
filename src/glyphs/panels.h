// The game board: one panel per seat, its frame and key legend, and the
// tables that place the panels and name each seat's keys.
#pragma once

#include <cstdint>
#include <string_view>

#include "glyphs/seats.h"

// Character positions in every panel.
inline constexpr int kPanelPositions = 8;

struct PanelPlace {
  int16_t x;
  int16_t y;
};

// Indexed by [PlayerCount][Seat], both 1..4 (entries 0 unused); entries with
// Seat above PlayerCount hold (0, 0), 0 and a single space.
extern const PanelPlace PanelOrigin[5][5];
extern const int16_t PanelOrientation[5][5];
extern const std::string_view AimKeys[5][5];
extern const std::string_view FireKeys[5][5];

// Draws up to 8 characters into a seat's panel of the board for `players`,
// at the panel's origin, in the block font for one or two players and in the
// seat's turned line font for three or four; the caller sets the attribute.
// Characters past the 8th position are dropped.
void DrawPanelText(int16_t players, int16_t seat, std::string_view text);

// Clears the screen and draws the board for `players`: the title band, and
// each seat's frame and key legend. The panels are left empty.
void DrawBoard(int16_t players);
