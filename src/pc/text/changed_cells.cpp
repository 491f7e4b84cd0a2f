// Finds a view's changed cells, with a quick way out for the usual update,
// at a tick where nothing on screen changed.
#include "pc/text/changed_cells.h"

#include <cstring>

#include "pc/text/monochrome_look.h"

// Goes row by row because the window's rows lie kScreenColumns cells apart in screen memory but
// kWindowColumns apart in shown_, at two bytes a cell.
bool ChangedCells::SameBytes(const uint8_t* screen_memory) const {
  for (int row = 0; row < kWindowRows; ++row) {
    if (std::memcmp(screen_memory + row * kScreenColumns * 2, shown_[row], kWindowColumns * 2) != 0) {
      return false;
    }
  }
  return true;
}

bool ChangedCells::Take(const uint8_t* screen_memory, bool blink_on) {
  const bool blink_changed = blink_on != blink_on_;
  blink_on_ = blink_on;
  // After AllAnew even equal bytes must be reported, and a new phase matters only if a cell taken
  // last blinks. With equal bytes blinking_cells_ still holds, so it needs no recount.
  if (!all_anew_ && (!blink_changed || blinking_cells_ == 0) && SameBytes(screen_memory)) {
    std::memset(changed_, 0, sizeof changed_);
    return false;
  }
  bool any = false;
  int blinking = 0;
  for (int row = 0; row < kWindowRows; ++row) {
    for (int column = 0; column < kWindowColumns; ++column) {
      const uint8_t* cell = screen_memory + (row * kScreenColumns + column) * 2;
      uint8_t* shown = shown_[row][column];
      const bool blinks = LookBlinks(cell[0], cell[1]);
      // Counted before unchanged cells are skipped, so the total covers the whole window.
      if (blinks) ++blinking;
      const bool changed =
          all_anew_ || shown[0] != cell[0] || shown[1] != cell[1] || (blinks && blink_changed);
      changed_[row][column] = changed;
      if (!changed) continue;
      shown[0] = cell[0];
      shown[1] = cell[1];
      any = true;
    }
  }
  all_anew_ = false;
  blinking_cells_ = blinking;
  return any;
}
