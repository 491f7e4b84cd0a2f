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

// Where the board puts each panel's key legend, from the panel's origin.
struct PanelOffset {
  int16_t dx;
  int16_t dy;
};

// One or two players: the aim keys and the fire keys as two 2 by 2 blocks
// left of the panel, in the order of the seat's keys.
inline constexpr PanelOffset BlockAimCells[4] = {{-7, 3}, {-6, 3}, {-7, 4}, {-6, 4}};
inline constexpr PanelOffset BlockFireCells[4] = {{-4, 3}, {-3, 3}, {-4, 4}, {-3, 4}};

// Three or four players: the frame of a line-font panel, by orientation.
// Both frame lines run 16 cells in the reading direction (step_x, step_y),
// the first from (x + first_dx, y + first_dy), the second from
// (x + second_dx, y + second_dy). The legend lies on the first, which is
// beyond the top of the text as its reader sees it.
struct LineFrame {
  uint8_t frame_char;
  int16_t step_x, step_y;
  int16_t first_dx, first_dy;
  int16_t second_dx, second_dy;
};

inline constexpr uint8_t kHorizontalLine = 0xC4;
inline constexpr uint8_t kVerticalLine = 0xB3;

inline constexpr LineFrame LineFrames[4] = {
    // frame char       step x  y   first dx dy  second dx dy
    {kHorizontalLine,   1,  0,     0, -1,       0,  3},  // 0: above and below
    {kVerticalLine,     0,  1,     1,  0,      -3,  0},  // 1: right and left
    {kVerticalLine,     0, -1,    -1,  0,       3,  0},  // 2: left and right
    {kHorizontalLine,  -1,  0,     0,  1,       0, -3},  // 3: below and above
};

inline constexpr int kLineFrameCells = 16;

// The two aim keys, then the two fire keys, at these cells along the first
// frame line; the third cell is left as frame.
inline constexpr int LineLegendCells[4] = {0, 1, 3, 4};

// Draws up to 8 characters into a seat's panel of the board for `players`,
// at the panel's origin, in the block font for one or two players and in the
// seat's turned line font for three or four; the caller sets the attribute.
// Characters past the 8th position are dropped.
void DrawPanelText(int16_t players, int16_t seat, std::string_view text);

// Clears the screen and draws the board for `players`: the title band, and
// each seat's frame and key legend. The panels are left empty.
void DrawBoard(int16_t players);
