// The room's sign in the terminal, outside the program's frame: its lines
// in the rows above and below the frame, and the QR code of the browser's
// link in the columns beside it where it fits whole. The frame and what is
// inside it are never drawn on; a terminal with no frame shows no sign.
#pragma once

#include <string>
#include <vector>

#include "frontends/room/qr_code.h"
#include "frontends/terminal/screen_view.h"
#include "online/device/device_session.h"

// Where the sign goes in a terminal of `lines` x `columns` around the frame.
struct RoomPanelPlace {
  std::vector<int> text_rows;  // the rows for the text, in reading order
  bool qr_shown = false;
  int qr_top = 0, qr_left = 0;  // the code's first cell, quiet zone and all
};

// The code takes `qr_columns` x `qr_rows` cells (0 for none): on the right
// of the frame where it fits there, else on the left, a column away from
// the frame and centred on it; the text takes the rows outside the frame
// the code leaves free, those below the frame first.
RoomPanelPlace PlaceRoomPanel(int lines, int columns, const ScreenView::FramePlace& frame, int qr_columns,
                              int qr_rows);

// The cells of a code drawn two modules to a cell, top and bottom halves,
// its quiet zone around it: one line of glyphs for each row of cells, a
// light module lit (the terminal's own colour), a dark one left blank.
std::vector<std::u32string> QrCells(const QrCode& code);

class TerminalRoomPanel {
 public:
  explicit TerminalRoomPanel(const DeviceSession* room) : room_(room) {}

  // Brings the sign up to date: all of it after the view laid the terminal
  // anew, else only its lines when they changed. Refreshes when it drew.
  void Draw(const ScreenView& view);

 private:
  const DeviceSession* room_;
  unsigned layings_seen_ = 0;
  bool drawn_once_ = false;
  std::vector<std::string> shown_lines_;
  std::vector<int> used_rows_;  // the rows its text took, blanked before a new text
  std::string qr_text_;
  std::vector<std::u32string> qr_cells_;
};
