// Laying out and drawing the room's sign around the frame with ncurses.
#include "frontends/terminal/room_panel.h"

#include <curses.h>

#include <algorithm>

namespace {

// A line cut into pieces of at most `width` columns (the sign's text is
// ASCII: a byte is a column).
std::vector<std::string> Wrapped(const std::string& line, int width) {
  std::vector<std::string> pieces;
  // A width of 0 would never move `at` forward, so the loop below would not end.
  if (width <= 0) return pieces;
  // An empty line gives no piece and so takes no row; 100 bytes at width 80 give pieces of 80 and
  // 20.
  for (size_t at = 0; at < line.size(); at += static_cast<size_t>(width)) {
    pieces.push_back(line.substr(at, static_cast<size_t>(width)));
  }
  return pieces;
}

void PutGlyphs(int y, int x, const std::u32string& glyphs) {
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const wchar_t text[2] = {static_cast<wchar_t>(glyphs[i]), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, A_NORMAL, 0, nullptr);
    mvadd_wch(y, x + static_cast<int>(i), &cell);
  }
}

}  // namespace

RoomPanelPlace PlaceRoomPanel(int lines, int columns, const ScreenView::FramePlace& frame, int qr_columns,
                              int qr_rows) {
  RoomPanelPlace place;
  if (!frame.framed) return place;
  // The 1 taken off on either side is the blank column between frame and code: in 120 columns, a
  // 42-column frame at 39 leaves 38 on each side.
  const int right_room = columns - (frame.left + frame.columns) - 1;
  const int left_room = frame.left - 1;
  if (qr_columns > 0 && qr_rows <= lines && (right_room >= qr_columns || left_room >= qr_columns)) {
    place.qr_shown = true;
    // Centred in the spare room: with 38 free and a code 33 wide, it starts at 39 + 42 + 1 + 2 =
    // 84 on the right, or at 2 on the left.
    place.qr_left = right_room >= qr_columns ? frame.left + frame.columns + 1 + (right_room - qr_columns) / 2
                                             : (left_room - qr_columns) / 2;
    // A code taller than the frame would start above it, so the clamp keeps it on the terminal;
    // `qr_rows <= lines`, checked above, keeps the upper bound from going below 0.
    place.qr_top = std::clamp(frame.top + (frame.rows - qr_rows) / 2, 0, lines - qr_rows);
  }
  // Text starts at column 0 and may run the full width, so a row the code touches is given up
  // whole.
  const auto free_row = [&](int row) {
    return !place.qr_shown || row < place.qr_top || row >= place.qr_top + qr_rows;
  };
  for (int row = frame.top + frame.rows; row < lines; ++row) {
    if (free_row(row)) place.text_rows.push_back(row);
  }
  for (int row = 0; row < frame.top; ++row) {
    if (free_row(row)) place.text_rows.push_back(row);
  }
  return place;
}

std::vector<std::u32string> QrCells(const QrCode& code) {
  std::vector<std::u32string> cells;
  if (code.size == 0) return cells;
  const int total = code.size + 2 * kQrQuietModules;
  // A module of the square, quiet zone and all, is light unless the code
  // has it dark; below the square is the terminal's own background.
  const auto light = [&](int x, int y) {
    return y < total && !code.Dark(x - kQrQuietModules, y - kQrQuietModules);
  };
  // With an odd total the last row of cells has only a top half: for 29 modules, y = 28 pairs with
  // 29, which `light` reports as not light.
  for (int y = 0; y < total; y += 2) {
    std::u32string row;
    for (int x = 0; x < total; ++x) {
      const bool top = light(x, y);
      const bool bottom = light(x, y + 1);
      row += top && bottom ? U'\u2588' : top ? U'\u2580' : bottom ? U'\u2584' : U' ';
    }
    cells.push_back(std::move(row));
  }
  return cells;
}

void TerminalRoomPanel::Draw(const ScreenView& view) {
  if (room_ == nullptr || room_->Seat() < 0) return;
  const ScreenView::FramePlace frame = view.Place();
  std::vector<std::string> lines = room_->PanelLines();
  // The first draw with a seat counts as laid, even when the view's own laying came earlier.
  const bool laid = !drawn_once_ || view.Layings() != layings_seen_;
  if (!laid && lines == shown_lines_) return;
  drawn_once_ = true;
  layings_seen_ = view.Layings();
  shown_lines_ = lines;
  if (!frame.framed) return;  // nothing shows, and the view cleared it all
  const std::string qr_text = RoomPanelQrText(room_->Links());
  if (qr_text != qr_text_) {
    qr_text_ = qr_text;
    qr_cells_ = QrCells(MakeQrCode(qr_text));
  }
  // The half-block glyphs are Unicode's: elsewhere there is no code.
  const bool with_qr = frame.unicode && !qr_cells_.empty();
  // Needed even when only the text changed, since the code's size decides which rows are free.
  const int qr_columns = with_qr ? static_cast<int>(qr_cells_[0].size()) : 0;
  const int qr_rows = with_qr ? static_cast<int>(qr_cells_.size()) : 0;
  const RoomPanelPlace place = PlaceRoomPanel(LINES, COLS, frame, qr_columns, qr_rows);
  if (!laid) {
    // These rows were picked outside the frame and the code's rows, so clearing them whole touches
    // neither.
    for (int row : used_rows_) {
      move(row, 0);
      clrtoeol();
    }
  }
  used_rows_.clear();
  size_t next_row = 0;
  for (const std::string& line : lines) {
    for (const std::string& piece : Wrapped(line, COLS)) {
      // Text beyond the last free row is dropped.
      if (next_row >= place.text_rows.size()) break;
      const int row = place.text_rows[next_row++];
      mvaddnstr(row, 0, piece.c_str(), static_cast<int>(piece.size()));
      used_rows_.push_back(row);
    }
  }
  if (laid && place.qr_shown) {
    for (size_t row = 0; row < qr_cells_.size(); ++row) {
      PutGlyphs(place.qr_top + static_cast<int>(row), place.qr_left, qr_cells_[row]);
    }
  }
  refresh();
}
