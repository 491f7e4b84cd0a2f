// The terminal's picture of the screen memory: the 40x16 window the program
// draws in, centred inside a thin frame, drawn cell by cell through ncurses,
// sending only the cells whose look has changed.
#pragma once

#include <cstdint>
#include <cstdio>

#include "machine/frontend/monochrome_look.h"
#include "machine/machine.h"

struct screen;  // ncurses' SCREEN

class ScreenView {
 public:
  // Starts ncurses on the terminal given by its two streams; false when the
  // terminal cannot be driven.
  bool Open(FILE* out, FILE* in);
  // Gives the terminal back (ncurses' endwin); Open starts it again.
  void Close();
  bool IsOpen() const { return open_; }

  // Brings the terminal up to date with the screen memory.
  void Update(const uint8_t* memory, bool blink_on);

  // The next update draws everything (Ctrl-L, a resize).
  void DrawAllAnew();

  // Back from a suspend, whose signal handler gave the terminal back behind
  // ncurses' back: takes it again and draws everything.
  void Resume();

  // The terminal has a new size.
  void Resize(int rows, int columns);

  void SetCursorVisible(bool visible);

  // True when the last update showed a cell whose look blinks.
  bool ShowsBlinkingCells() const { return shows_blinking_cells_; }

  // The terminfo strings that undo what ncurses did to the terminal, joined,
  // for a signal handler that may only write prepared bytes.
  int RestoreSequence(char* buffer, int capacity) const;

 private:
  void Lay();
  void DrawFrame();
  void DrawCell(int row, int column, const CellLook& look);

  screen* screen_ = nullptr;
  bool open_ = false;
  bool lay_anew_ = true;
  bool too_small_ = false;
  bool cursor_visible_ = false;
  bool shows_blinking_cells_ = false;
  int top_ = 0;   // terminal row of the frame's top line
  int left_ = 0;  // terminal column of the frame's left line
  // What each window cell shows now, packed; kUnknownLook before drawing.
  uint32_t drawn_[kWindowRows * kWindowColumns] = {};
};
