// The cells a view draws anew: those whose bytes changed, the blinking ones
// when the blink phase changed, and all of them when asked to.
#include "pc/text/changed_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds screen edits and blink phases to ChangedCells and checks which cells each Take reports.
// Every row of the table gets a fresh screen and tracker: the first take must report all cells,
// the second the listed ones, and a third, with nothing altered, none. ChangedList turns the
// per-cell answers into text to compare with the row. A further test leads one tracker through
// several phases, to show what it remembers between takes.
struct Put {
  int row, column;
  uint8_t character, attribute;
};

// The edits add up on one screen: an empty `after` leaves the picture of `before` standing for the
// second take.
struct Case {
  const char* what;
  std::vector<Put> before;  // on a blank screen, then taken in phase blink_before
  bool blink_before;
  std::vector<Put> after;   // then taken in phase blink_after
  bool blink_after;
  bool all_anew;            // AllAnew before the second take
  const char* changed;      // "row,column" of each changed cell, or "all"
};

// kBlinking is kNormal with the top bit set (0x07 | 0x80 = 0x87), so swapping the two alters
// nothing but the blinking.
constexpr uint8_t kNormal = 0x07, kReverse = 0x70, kBlinking = 0x87, kHidden = 0x00;

// Cells in `changed` must be listed row by row, left to right, as ChangedList scans them; the
// comparison is of plain text.
const Case kCases[] = {
    {"nothing changed", {{0, 0, 'A', kNormal}}, true, {}, true, false, ""},
    {"the same bytes put again", {{3, 4, 'A', kNormal}}, true, {{3, 4, 'A', kNormal}}, true, false, ""},
    {"a changed character", {{3, 4, 'A', kNormal}}, true, {{3, 4, 'B', kNormal}}, true, false, "3,4"},
    {"a changed attribute", {{3, 4, 'A', kNormal}}, true, {{3, 4, 'A', kReverse}}, true, false, "3,4"},
    {"a changed hidden character", {{3, 4, 'A', kHidden}}, true, {{3, 4, 'B', kHidden}}, true, false,
     "3,4"},
    {"the first and the last cell", {}, true, {{0, 0, 'x', kNormal}, {15, 39, 'y', kNormal}}, true,
     false, "0,0 15,39"},
    {"beyond the text window's columns and rows", {},
     true, {{0, 40, 'x', kNormal}, {16, 0, 'y', kNormal}, {24, 79, 'z', kNormal}}, true, false, ""},
    {"the blink phase flips: only the blinking cell",
     {{1, 2, 'b', kBlinking}, {1, 3, 'n', kNormal}, {7, 7, 'r', kReverse}}, true, {}, false, false,
     "1,2"},
    {"the blink phase flips back", {{1, 2, 'b', kBlinking}}, false, {}, true, false, "1,2"},
    {"the blink phase flips with nothing blinking", {{1, 3, 'n', kNormal}}, true, {}, false, false, ""},
    {"a blinking blank looks the same in both phases", {{1, 2, ' ', kBlinking}}, true, {}, false,
     false, ""},
    {"a blinking cell, the phase kept", {{1, 2, 'b', kBlinking}}, true, {}, true, false, ""},
    {"a new blinking cell and a flip", {{1, 2, 'b', kBlinking}}, true, {{9, 9, 'c', kBlinking}},
     false, false, "1,2 9,9"},
    {"a cell stops blinking as the phase flips", {{1, 2, 'b', kBlinking}}, true,
     {{1, 2, 'b', kNormal}}, false, false, "1,2"},
    {"everything anew", {{1, 2, 'b', kBlinking}}, true, {}, true, true, "all"},
};

// Cells (0,0) and (15,39) give "0,0 15,39"; no changed cell gives an empty string, and a full
// count gives "all" in place of the long list.
std::string ChangedList(const ChangedCells& cells) {
  std::string list;
  int count = 0;
  for (int row = 0; row < kWindowRows; ++row) {
    for (int column = 0; column < kWindowColumns; ++column) {
      if (!cells.Changed(row, column)) continue;
      if (!list.empty()) list += ' ';
      list += std::to_string(row) + ',' + std::to_string(column);
      ++count;
    }
  }
  return count == kWindowRows * kWindowColumns ? "all" : list;
}

// Offsets count in full screen rows, not window rows, with the character byte before its
// attribute. Row 0, column 40 thus lands in bytes 80 and 81, just right of the window, which is
// how the table reaches cells that must not be reported.
void Apply(const std::vector<Put>& puts, std::vector<uint8_t>& screen) {
  for (const Put& put : puts) {
    screen[(put.row * kScreenColumns + put.column) * 2] = put.character;
    screen[(put.row * kScreenColumns + put.column) * 2 + 1] = put.attribute;
  }
}

std::vector<uint8_t> BlankScreen() {
  std::vector<uint8_t> screen(kScreenBytes);
  for (int offset = 0; offset < kScreenBytes; offset += 2) {
    screen[offset] = ' ';
    screen[offset + 1] = kNormal;
  }
  return screen;
}

TEST(ChangedCells, ReportsTheCellsToDrawAnew) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> screen = BlankScreen();
    ChangedCells cells;
    Apply(c.before, screen);
    EXPECT_TRUE(cells.Take(screen.data(), c.blink_before));
    EXPECT_EQ(ChangedList(cells), "all") << "the first take reports every cell";
    Apply(c.after, screen);
    // Asked for between the takes, since the first one reports every cell anyway.
    if (c.all_anew) cells.AllAnew();
    const bool any = cells.Take(screen.data(), c.blink_after);
    EXPECT_EQ(ChangedList(cells), c.changed);
    // The return value must agree with the list: true exactly when some cell is expected.
    EXPECT_EQ(any, *c.changed != '\0');
    // Same bytes and same phase, so this also shows that a request for everything anew is used up
    // by one take.
    EXPECT_FALSE(cells.Take(screen.data(), c.blink_after)) << "taken again unchanged";
    EXPECT_EQ(ChangedList(cells), "");
  }
}

// A phase flip that found nothing blinking still counts as seen: the
// blinking cell drawn after it is drawn in the new phase, and flips with
// the next one.
TEST(ChangedCells, KeepsThePhaseOfUpdatesWithNothingBlinking) {
  std::vector<uint8_t> screen = BlankScreen();
  ChangedCells cells;
  // Uses up the first take, which reports every cell, so that the next result depends on the phase
  // alone.
  cells.Take(screen.data(), true);
  EXPECT_FALSE(cells.Take(screen.data(), false));
  EXPECT_FALSE(cells.ShowsBlinkingCells());
  Apply({{2, 2, 'b', kBlinking}}, screen);
  // The phase is still false here; the new bytes are what make the cell count as changed.
  EXPECT_TRUE(cells.Take(screen.data(), false));
  EXPECT_EQ(ChangedList(cells), "2,2");
  EXPECT_TRUE(cells.ShowsBlinkingCells());
  // Nothing to draw, yet the cell still counts as blinking: ShowsBlinkingCells tells of the
  // picture taken, not of the last change.
  EXPECT_FALSE(cells.Take(screen.data(), false));
  EXPECT_TRUE(cells.ShowsBlinkingCells());
  // The bytes are untouched, so only the flip from false to true can report the cell. A tracker
  // still holding the true of the first take would miss it.
  EXPECT_TRUE(cells.Take(screen.data(), true));
  EXPECT_EQ(ChangedList(cells), "2,2");
  Apply({{2, 2, 'b', kNormal}}, screen);
  cells.Take(screen.data(), true);
  EXPECT_FALSE(cells.ShowsBlinkingCells());
}

}  // namespace
