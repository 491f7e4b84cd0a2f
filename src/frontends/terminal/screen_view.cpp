// Drawing the text window with ncurses: code page 437 as Unicode cells through
// setcchar / mvadd_wch, or as alternate characters and ASCII through
// mvaddch outside UTF-8; the monochrome attributes, the frame, and a note
// when the terminal is too small.
#include "frontends/terminal/screen_view.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <term.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <iterator>
#include <string_view>

#include "frontends/terminal/narrow_glyphs.h"
#include "pc/machine.h"
#include "pc/text/cp437.h"

namespace {

constexpr int kFrameRows = kWindowRows + 2;
constexpr int kFrameColumns = kWindowColumns + 2;

// The note for a terminal smaller than the text window: the first of these that
// fits whole, wrapped or shortened.
struct Note {
  std::string_view text[2];
  int line_count;
};
static_assert(kWindowColumns == 40 && kWindowRows == 16, "the notes name the window's size");
constexpr Note kTooSmallNotes[] = {
    {{"Please enlarge the terminal to 40x16"}, 1},
    {{"Please enlarge the", "terminal to 40x16"}, 2},
    {{"40x16 needed"}, 1},
    {{"40x16"}, 1},
};

// The frame's lines and corners, as screen bytes.
constexpr uint8_t kFrameTopLeft = 0xDA;
constexpr uint8_t kFrameTopRight = 0xBF;
constexpr uint8_t kFrameBottomLeft = 0xC0;
constexpr uint8_t kFrameBottomRight = 0xD9;
constexpr uint8_t kFrameHorizontal = 0xC4;
constexpr uint8_t kFrameVertical = 0xB3;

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

bool HasCapability(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

// Appends a terminfo string without its padding marks ("$<5>").
int AppendCapability(const char* name, char* buffer, int used, int capacity) {
  if (!HasCapability(name)) return used;
  for (const char* p = tigetstr(name); *p != '\0'; ++p) {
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

// The locale's character set decides how cells are sent: UTF-8 as Unicode
// glyphs, anything else without a byte above 0x7F.
bool LocaleIsUtf8() {
  setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// Looks the terminal up before ncurses starts on it, so that nothing is
// sent to one that is refused: unknown to terminfo, or one that cannot
// move its cursor (such as "dumb"), which would be drawn on blind.
const char* WhyTerminalCannotBeDriven(int fd) {
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) return "it is not in the terminfo database";
  const bool moves_cursor = HasCapability("cup");
  del_curterm(cur_term);
  return moves_cursor ? nullptr : "it cannot move the cursor";
}

// For the time it lives, whatever is written to fd goes nowhere.
class MutedOutput {
 public:
  explicit MutedOutput(int fd) : fd_(fd), saved_(fcntl(fd, F_DUPFD_CLOEXEC, 0)) {
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null_fd >= 0) dup3(null_fd, fd_, O_CLOEXEC);
    if (null_fd >= 0) close(null_fd);
  }
  ~MutedOutput() {
    if (saved_ < 0) return;
    dup3(saved_, fd_, O_CLOEXEC);
    close(saved_);
  }
  MutedOutput(const MutedOutput&) = delete;
  MutedOutput& operator=(const MutedOutput&) = delete;

 private:
  int fd_;
  int saved_;
};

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
  unicode_ = LocaleIsUtf8();
  const char* why_not = WhyTerminalCannotBeDriven(fileno(out));
  if (why_not != nullptr) {
    why_not_ = why_not;
    return false;
  }
  screen_ = newterm(nullptr, out, in);
  if (screen_ == nullptr) {
    why_not_ = "ncurses cannot start on it";
    return false;
  }
  out_ = out;
  open_ = true;
  alternate_screen_ = HasCapability("smcup") && HasCapability("rmcup");
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  typeahead(-1);  // a refresh is sent whole, without looking for keys first
  leaveok(stdscr, TRUE);
  curs_set(cursor_visible_ ? 1 : 0);
  DrawAllAnew();
  return true;
}

void ScreenView::SendCapability(const char* name) {
  char bytes[64];
  const int length = AppendCapability(name, bytes, 0, sizeof bytes);
  fwrite(bytes, 1, static_cast<size_t>(length), out_);
  fflush(out_);
}

void ScreenView::Close() {
  if (!open_) return;
  endwin();
  // Without an alternate screen the last picture would stay, its blinking
  // cells frozen: it is cleared, and the shell goes on from the top.
  if (!alternate_screen_) SendCapability("clear");
  open_ = false;
}

void ScreenView::DrawAllAnew() { lay_anew_ = true; }

void ScreenView::Resume() {
  if (!open_) return;
  // endwin, then a refresh, is ncurses' way back from the shell. After
  // Ctrl-Z the stop handler already gave the terminal back; after a stop
  // from outside, the shell may have changed its modes. Either way endwin's
  // own bytes go nowhere: sent twice, its leaving of the alternate screen
  // would put the cursor back where the program first started. The refresh
  // puts back the program's modes and enters its screen from where the
  // shell left the cursor. Keypad mode is sent again by hand, as the
  // handler may have turned it off unseen.
  fflush(out_);
  {
    MutedOutput muted(fileno(out_));
    endwin();
  }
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
  ++layings_;
  const bool framed = LINES >= kFrameRows && COLS >= kFrameColumns;
  framed_ = framed;
  too_small_ = !framed && (LINES < kWindowRows || COLS < kWindowColumns);
  if (too_small_) {
    DrawNote();
    return;
  }
  // top_ and left_ are where the frame's lines are, or would be.
  top_ = (LINES - (framed ? kFrameRows : kWindowRows)) / 2 - (framed ? 0 : 1);
  left_ = (COLS - (framed ? kFrameColumns : kWindowColumns)) / 2 - (framed ? 0 : 1);
  if (framed) DrawFrame();
}

void ScreenView::DrawNote() {
  const Note* note = &kTooSmallNotes[std::size(kTooSmallNotes) - 1];
  for (const Note& candidate : kTooSmallNotes) {
    bool fits = candidate.line_count <= LINES;
    for (int i = 0; i < candidate.line_count; ++i) {
      if (static_cast<int>(candidate.text[i].size()) > COLS) fits = false;
    }
    if (fits) {
      note = &candidate;
      break;
    }
  }
  const int first_row = LINES > note->line_count ? (LINES - note->line_count) / 2 : 0;
  for (int i = 0; i < note->line_count && first_row + i < LINES; ++i) {
    const std::string_view line = note->text[i];
    const int length = static_cast<int>(line.size());
    mvaddnstr(first_row + i, COLS > length ? (COLS - length) / 2 : 0, line.data(),
              COLS < length ? COLS : length);
  }
}

void ScreenView::DrawFrame() {
  const int bottom = top_ + kFrameRows - 1;
  const int right = left_ + kFrameColumns - 1;
  PutCp437(top_, left_, kFrameTopLeft, A_NORMAL);
  PutCp437(top_, right, kFrameTopRight, A_NORMAL);
  PutCp437(bottom, left_, kFrameBottomLeft, A_NORMAL);
  PutCp437(bottom, right, kFrameBottomRight, A_NORMAL);
  for (int x = left_ + 1; x < right; ++x) {
    PutCp437(top_, x, kFrameHorizontal, A_NORMAL);
    PutCp437(bottom, x, kFrameHorizontal, A_NORMAL);
  }
  for (int y = top_ + 1; y < bottom; ++y) {
    PutCp437(y, left_, kFrameVertical, A_NORMAL);
    PutCp437(y, right, kFrameVertical, A_NORMAL);
  }
}

void ScreenView::PutCp437(int y, int x, uint8_t byte, unsigned attributes) {
  if (unicode_) {
    PutGlyph(y, x, Cp437ToUnicode(byte), attributes);
    return;
  }
  const NarrowGlyph glyph = Cp437ToNarrow(byte);
  const chtype character = glyph.alternate ? NCURSES_ACS(glyph.code)
                                           : static_cast<chtype>(static_cast<unsigned char>(glyph.code));
  mvaddch(y, x, character | attributes);
}

void ScreenView::DrawCell(int row, int column, const CellLook& look) {
  attr_t attributes = A_NORMAL;
  if (look.bright) attributes |= A_BOLD;
  if (look.underline) attributes |= A_UNDERLINE;
  if (look.reverse) attributes |= A_REVERSE;
  PutCp437(top_ + 1 + row, left_ + 1 + column, look.character, attributes);
}

void ScreenView::Update(const uint8_t* memory, bool blink_on) {
  if (!open_) return;
  if (lay_anew_) cells_.AllAnew();
  if (!cells_.Take(memory, blink_on)) return;
  bool changed = lay_anew_;
  if (lay_anew_) Lay();
  if (too_small_) {
    shows_blinking_cells_ = false;
    if (changed) refresh();
    return;
  }
  for (int row = 0; row < kWindowRows; ++row) {
    for (int column = 0; column < kWindowColumns; ++column) {
      if (!cells_.Changed(row, column)) continue;
      const int offset = (row * kScreenColumns + column) * 2;
      const CellLook look = MonochromeLook(memory[offset], memory[offset + 1], blink_on);
      // A cell whose bytes changed may look the same (another hidden
      // character): only a new look is sent.
      uint32_t& drawn = drawn_[row * kWindowColumns + column];
      const uint32_t packed = PackLook(look);
      if (packed == drawn) continue;
      DrawCell(row, column, look);
      drawn = packed;
      changed = true;
    }
  }
  shows_blinking_cells_ = cells_.ShowsBlinkingCells();
  if (changed) refresh();
}

int ScreenView::RestoreSequence(char* buffer, int capacity) const {
  int used = 0;
  for (const char* name : {"sgr0", "rmkx", "cnorm", alternate_screen_ ? "rmcup" : "clear"}) {
    used = AppendCapability(name, buffer, used, capacity);
  }
  return used;
}
