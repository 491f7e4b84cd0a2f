// Which cells of the program's 40x16 text window a view must draw anew: it
// keeps the cells and the blink phase shown last, and compares them with the
// screen memory at each update.
#pragma once

#include <cstdint>

#include "pc/machine.h"

class ChangedCells {
 public:
  // Takes the text window of the screen memory as shown in that blink phase.
  // A cell has changed when its character or attribute byte differs from
  // the one last taken, or when its look blinks and the phase is another;
  // after AllAnew, every cell has. True when any cell changed; Changed then
  // tells which.
  bool Take(const uint8_t* screen_memory, bool blink_on);
  bool Changed(int row, int column) const { return changed_[row][column]; }

  // The next Take reports every cell (the first one does too).
  void AllAnew() { all_anew_ = true; }

  // True when a cell taken last blinks.
  bool ShowsBlinkingCells() const { return blinking_cells_ > 0; }

 private:
  bool SameBytes(const uint8_t* screen_memory) const;

  bool all_anew_ = true;
  bool blink_on_ = false;
  int blinking_cells_ = 0;
  uint8_t shown_[kWindowRows][kWindowColumns][2] = {};
  bool changed_[kWindowRows][kWindowColumns] = {};
};
