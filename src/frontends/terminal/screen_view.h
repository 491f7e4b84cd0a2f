// The terminal's picture of the screen memory: the 40x16 text window the
// program draws in, centred inside a thin frame (without it where only that
// fits), drawn cell by cell through ncurses, sending only the cells whose
// look has changed. In a UTF-8 locale cells are their Unicode glyphs;
// otherwise the terminal's alternate characters and ASCII stand-ins.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pc/machine.h"
#include "pc/text/changed_cells.h"
#include "pc/text/monochrome_look.h"

struct screen;  // ncurses' SCREEN

class ScreenView {
 public:
  // Starts ncurses on the terminal given by its two streams; false when the
  // terminal cannot be driven (unknown, or unable to move its cursor), with
  // the reason in WhyNot(). Nothing is sent to a terminal it refuses.
  bool Open(FILE* out, FILE* in);
  const char* WhyNot() const { return why_not_; }
  // Gives the terminal back (ncurses' endwin); Open starts it again.
  void Close();
  bool IsOpen() const { return open_; }

  // Brings the terminal up to date with the screen memory.
  void Update(const uint8_t* memory, bool blink_on);

  // The next update draws everything (Ctrl-L, a resize).
  void DrawAllAnew();

  // Back from a suspend, whose signal handler gave the terminal back behind
  // ncurses' back: takes it again from where the shell left the cursor, and
  // draws everything.
  void Resume();

  // The terminal has a new size.
  void Resize(int rows, int columns);

  void SetCursorVisible(bool visible);

  // Where the frame is, for what is drawn beside it: framed false when the
  // terminal shows no frame (too small for one). unicode: cells are sent
  // as Unicode glyphs.
  struct FramePlace {
    bool framed;
    bool unicode;
    int top, left, rows, columns;
  };
  FramePlace Place() const {
    return {open_ && !too_small_ && framed_, unicode_, top_, left_, kWindowRows + 2, kWindowColumns + 2};
  }
  // How many times the terminal was cleared and laid anew: what is drawn
  // beside the frame is drawn again after each.
  unsigned Layings() const { return layings_; }

  // True when the last update showed a cell whose look blinks.
  bool ShowsBlinkingCells() const { return shows_blinking_cells_; }

  // The terminfo strings that undo what ncurses did to the terminal, joined,
  // for a signal handler that may only write prepared bytes. A terminal
  // without an alternate screen is cleared instead, so nothing of the
  // picture stays behind.
  int RestoreSequence(char* buffer, int capacity) const;

 private:
  void Lay();
  void DrawNote();
  void DrawFrame();
  void DrawCell(int row, int column, const CellLook& look);
  void PutCp437(int y, int x, uint8_t byte, unsigned attributes);
  void SendCapability(const char* name);

  screen* screen_ = nullptr;
  FILE* out_ = nullptr;
  const char* why_not_ = "";
  bool open_ = false;
  bool unicode_ = true;           // the locale's character set is UTF-8
  bool alternate_screen_ = true;  // the terminal has one (smcup, rmcup)
  bool lay_anew_ = true;
  bool too_small_ = false;
  bool framed_ = false;
  unsigned layings_ = 0;
  bool cursor_visible_ = false;
  bool shows_blinking_cells_ = false;
  int top_ = 0;   // terminal row of the frame's top line
  int left_ = 0;  // terminal column of the frame's left line
  // What each text window cell shows now, packed; kUnknownLook before drawing.
  uint32_t drawn_[kWindowRows * kWindowColumns] = {};
  ChangedCells cells_;  // the cells to look at again
};
