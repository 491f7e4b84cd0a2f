// Drawing the window with ncurses: code page 437 as Unicode cells through
// setcchar / mvadd_wch, the monochrome attributes, the frame, and a note
// when the terminal is too small.
#include "machine/terminal/screen_view.h"

#include <curses.h>
#include <langinfo.h>
#include <term.h>

#include <clocale>
#include <cstring>
#include <string_view>

#include "machine/frontend/cp437.h"
#include "machine/machine.h"

namespace {

constexpr int kFrameRows = kWindowRows + 2;
constexpr int kFrameColumns = kWindowColumns + 2;
constexpr std::string_view kTooSmallNote = "Please enlarge the terminal to 42x18";

// The packed look of a cell that has not been drawn yet; no real look packs
// to it, because a look packs into 11 bits.
constexpr uint32_t kUnknownLook = 0xFFFFFFFF;

uint32_t PackLook(const CellLook& look) {
  return uint32_t{look.character} | (look.bright ? 1u << 8 : 0) |
         (look.underline ? 1u << 9 : 0) | (look.reverse ? 1u << 10 : 0);
}

void PutGlyph(int y, int x, char32_t glyph, attr_t attributes) {
  const wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, attributes, 0, nullptr);
  mvadd_wch(y, x, &cell);
}

// Appends a terminfo string without its padding marks ("$<5>").
int AppendCapability(const char* name, char* buffer, int used, int capacity) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return used;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    if (used < capacity) buffer[used++] = *p;
  }
  return used;
}

// Cells are drawn from Unicode, so ncurses needs a UTF-8 character set even
// when the environment names none.
void UseUtf8Locale() {
  setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

bool ScreenView::Open(FILE* out, FILE* in) {
  if (open_) return true;
  if (screen_ != nullptr) {
    // Shown before: a refresh after endwin takes the terminal again.
    open_ = true;
    refresh();
    DrawAllAnew();
    return true;
  }
  UseUtf8Locale();
  screen_ = newterm(nullptr, out, in);
  if (screen_ == nullptr) return false;
  open_ = true;
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  leaveok(stdscr, TRUE);
  curs_set(cursor_visible_ ? 1 : 0);
  DrawAllAnew();
  return true;
}

void ScreenView::Close() {
  if (!open_) return;
  endwin();
  open_ = false;
}

void ScreenView::DrawAllAnew() { lay_anew_ = true; }

void ScreenView::Resume() {
  if (!open_) return;
  // endwin, then a refresh, is ncurses' way back from the shell; keypad
  // mode is sent again by hand, as the handler turned it off unseen.
  endwin();
  refresh();
  keypad(stdscr, FALSE);
  keypad(stdscr, TRUE);
  DrawAllAnew();
}

void ScreenView::Resize(int row_count, int column_count) {
  if (open_ && row_count > 0 && column_count > 0) resize_term(row_count, column_count);
  DrawAllAnew();
}

void ScreenView::SetCursorVisible(bool visible) {
  cursor_visible_ = visible;
  if (open_) curs_set(visible ? 1 : 0);
}

void ScreenView::Lay() {
  lay_anew_ = false;
  erase();
  clearok(curscr, TRUE);
  for (uint32_t& look : drawn_) look = kUnknownLook;
  too_small_ = LINES < kFrameRows || COLS < kFrameColumns;
  if (too_small_) {
    const int length = static_cast<int>(kTooSmallNote.size());
    mvaddnstr(LINES / 2, COLS > length ? (COLS - length) / 2 : 0, kTooSmallNote.data(),
              COLS < length ? COLS : length);
    return;
  }
  top_ = (LINES - kFrameRows) / 2;
  left_ = (COLS - kFrameColumns) / 2;
  DrawFrame();
}

void ScreenView::DrawFrame() {
  const int bottom = top_ + kFrameRows - 1;
  const int right = left_ + kFrameColumns - 1;
  PutGlyph(top_, left_, U'\u250C', A_NORMAL);
  PutGlyph(top_, right, U'\u2510', A_NORMAL);
  PutGlyph(bottom, left_, U'\u2514', A_NORMAL);
  PutGlyph(bottom, right, U'\u2518', A_NORMAL);
  for (int x = left_ + 1; x < right; ++x) {
    PutGlyph(top_, x, U'\u2500', A_NORMAL);
    PutGlyph(bottom, x, U'\u2500', A_NORMAL);
  }
  for (int y = top_ + 1; y < bottom; ++y) {
    PutGlyph(y, left_, U'\u2502', A_NORMAL);
    PutGlyph(y, right, U'\u2502', A_NORMAL);
  }
}

void ScreenView::DrawCell(int row, int column, const CellLook& look) {
  attr_t attributes = A_NORMAL;
  if (look.bright) attributes |= A_BOLD;
  if (look.underline) attributes |= A_UNDERLINE;
  if (look.reverse) attributes |= A_REVERSE;
  PutGlyph(top_ + 1 + row, left_ + 1 + column, Cp437ToUnicode(look.character), attributes);
}

void ScreenView::Update(const uint8_t* memory, bool blink_on) {
  if (!open_) return;
  bool changed = lay_anew_;
  if (lay_anew_) Lay();
  if (too_small_) {
    shows_blinking_cells_ = false;
    if (changed) refresh();
    return;
  }
  bool blinking = false;
  for (int row = 0; row < kWindowRows; ++row) {
    for (int column = 0; column < kWindowColumns; ++column) {
      const int offset = (row * kScreenColumns + column) * 2;
      const uint8_t character = memory[offset];
      const uint8_t attribute = memory[offset + 1];
      const CellLook look = MonochromeLook(character, attribute, blink_on);
      if (LookBlinks(character, attribute)) blinking = true;
      uint32_t& drawn = drawn_[row * kWindowColumns + column];
      const uint32_t packed = PackLook(look);
      if (packed == drawn) continue;
      DrawCell(row, column, look);
      drawn = packed;
      changed = true;
    }
  }
  shows_blinking_cells_ = blinking;
  if (changed) refresh();
}

int ScreenView::RestoreSequence(char* buffer, int capacity) const {
  int used = 0;
  for (const char* name : {"sgr0", "rmkx", "cnorm", "rmcup"}) {
    used = AppendCapability(name, buffer, used, capacity);
  }
  return used;
}
