// The start of a game: the four finished boards cell by cell, the game
// fields it starts, the start sound and the wait that ends early on ESC.
#include "game/game.h"

#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/texts.h"
#include "game/state.h"
#include "glyphs/picture.h"
#include "support/fresh_program.h"
#include "support/speaker_calls.h"

namespace {

// The finished boards as they look: the key letters are in reverse video,
// the credit text of the title is left out, and a row not shown is empty.
// Column 1 of the screen is the 13th character of a line.
const char* const kOnePlayer = R"(
            ....:....1....:....2....:....3....:....4
         1            Gurdo for LX
         6  ────────────────────────────────────────
         7                        █ ███     ███ ███
         8                        █ █         █ █ █
         9  key:                  █ ███ ███ ███ █ █
        10   QU OP                █ █ █       █ █ █
        11   AS KL                █ ███     ███ ███
        12  ────────────────────────────────────────
)";

const char* const kTwoPlayers = R"(
            ....:....1....:....2....:....3....:....4
         1            Gurdo for LX
         2  ────────────────────────────────────────
         3                        █ ███     ███ ███
         4                        █ █         █ █ █
         5  key:                  █ ███ ███ ███ █ █
         6   QW RT                █ █ █       █ █ █
         7   AS DF                █ ███     ███ ███
         8  ────────────────────────────────────────
         9  ────────────────────────────────────────
        10                        █ ███     ███ ███
        11                        █ █         █ █ █
        12  key:                  █ ███ ███ ███ █ █
        13   U7 P/                █ █ █       █ █ █
        14   J4 L*                █ ███     ███ ███
        15  ────────────────────────────────────────
)";

const char* const kThreePlayers = R"(
            ....:....1....:....2....:....3....:....4
         1     │   Q  Gurdo for LX          │┌─┐│
         2     │   W                        │└─┘│
         3     │   │                        │┌┬┐│
         4     │   Z                        │└ ┘│
         5     │   X                        │ │ │
         6     │   │                        │   │
         7     │   │                        │┌┌┐│
         8     │───│                        │└┴┘│
         9     │┌┬┐│    CV─BN───────────    │───│
        10     │└┘┘│           │┌┐  ┌┐┌┐    │   │
        11     │   │           │├┐ ─ ┤││    │   │
        12     │ │ │           │└┘  └┘└┘    O   │
        13     │┌ ┐│    ────────────────    9   │
        14     │└┴┘│                        │   │
        15     │┌─┐│                        M   │
        16     │└─┘│                        3   │
)";

const char* const kFourPlayers = R"(
            ....:....1....:....2....:....3....:....4
         1     │   Q  Gurdo for LX          │┌─┐│
         2     │   W    ────────────────    │└─┘│
         3     │   │    ┌┐┌┐  ┌┐│           │┌┬┐│
         4     │   Z    ││├ ─ └┤│           │└ ┘│
         5     │   X    └┘└┘  └┘│           │ │ │
         6     │   │    ───────────ER─U7    │   │
         7     │   │                        │┌┌┐│
         8     │───│                        │└┴┘│
         9     │┌┬┐│                        │───│
        10     │└┘┘│                        │   │
        11     │   │    CV─BN───────────    │   │
        12     │ │ │           │┌┐  ┌┐┌┐    O   │
        13     │┌ ┐│           │├┐ ─ ┤││    9   │
        14     │└┴┘│           │└┘  └┘└┘    │   │
        15     │┌─┐│    ────────────────    M   │
        16     │└─┘│                        3   │
)";

// A rectangle of cells that the start label writes (its blanks included).
struct Area {
  int left, right, top, bottom;
};

// The eight 3-by-5 glyph boxes of a block-font panel from column 9.
std::vector<Area> BlockPanel(int y) {
  std::vector<Area> boxes;
  for (int k = 0; k < 8; ++k) boxes.push_back({9 + 4 * k, 11 + 4 * k, y, y + 4});
  return boxes;
}

struct BoardCase {
  int16_t players;
  const char* drawing;
  std::vector<Area> label_areas;
};

// The drawing's character bytes by row (1..16), each row padded to 40.
std::vector<std::vector<uint8_t>> DrawingRows(const std::string& drawing) {
  std::vector<std::vector<uint8_t>> rows(17, std::vector<uint8_t>(40, ' '));
  size_t start = 0;
  while (start < drawing.size()) {
    size_t end = drawing.find('\n', start);
    if (end == std::string::npos) end = drawing.size();
    const std::string line = drawing.substr(start, end - start);
    start = end + 1;
    const std::string gutter = line.substr(0, 10);
    if (gutter.find_first_not_of(' ') == std::string::npos) continue;  // blank or ruler
    if (gutter.find_first_not_of(" 0123456789") != std::string::npos) continue;
    const int row = std::stoi(gutter);
    const std::vector<uint8_t> cells = PictureBytes(line.size() > 12 ? line.substr(12) : "");
    for (size_t x = 0; x < cells.size() && x < 40; ++x) rows[static_cast<size_t>(row)][x] = cells[x];
  }
  return rows;
}

bool InAreas(const std::vector<Area>& areas, int x, int y) {
  for (const Area& area : areas) {
    if (x >= area.left && x <= area.right && y >= area.top && y <= area.bottom) return true;
  }
  return false;
}

struct Cell {
  uint8_t ch;
  uint8_t attr;
};

// A cell of a finished board. The title is in reverse video and ends in our
// credit text; the other characters of a drawing are frames, glyphs, "key:"
// and the key letters, which alone are in reverse video. A blank is a space
// inside a title or start label and otherwise a cell nothing draws.
Cell ExpectedCell(const std::vector<std::vector<uint8_t>>& rows,
                  const std::vector<Area>& label_areas, int x, int y) {
  if (x > 40 || y > 16) return {0x00, kAttrNormal};
  const std::vector<uint8_t>& row = rows[static_cast<size_t>(y)];
  const uint8_t drawn = row[static_cast<size_t>(x - 1)];
  if (y == 1 && x >= 11 && x <= 30) {
    if (x >= 23) return {static_cast<uint8_t>(BoardTitle[static_cast<size_t>(x - 11)]), kAttrReverse};
    return {drawn, kAttrReverse};
  }
  if (drawn == ' ') return {InAreas(label_areas, x, y) ? uint8_t{0x20} : uint8_t{0x00}, kAttrNormal};
  const size_t key_word = std::string(row.begin(), row.end()).find("key:");
  const size_t column = static_cast<size_t>(x - 1);
  const bool in_key_word =
      key_word != std::string::npos && column >= key_word && column < key_word + 4;
  const bool key_letter = drawn < 0x7F && !in_key_word;
  return {drawn, key_letter ? kAttrReverse : kAttrNormal};
}

using StartGameTest = FreshProgram;

TEST_F(StartGameTest, FinishedBoardsMatchTheirDrawings) {
  const BoardCase cases[] = {
      {1, kOnePlayer, BlockPanel(7)},
      {2, kTwoPlayers, [] {
         std::vector<Area> areas = BlockPanel(3);
         for (const Area& area : BlockPanel(10)) areas.push_back(area);
         return areas;
       }()},
      {3, kThreePlayers, {{13, 28, 10, 12}, {5, 7, 1, 16}, {34, 36, 1, 16}}},
      {4, kFourPlayers, {{13, 28, 12, 14}, {5, 7, 1, 16}, {34, 36, 1, 16}, {13, 28, 3, 5}}},
  };
  for (const BoardCase& c : cases) {
    SimMachine machine;
    AttachMachine(machine);
    ClearProgramVariables();
    Game.PlayerCount = c.players;
    StartGame();

    const std::vector<std::vector<uint8_t>> rows = DrawingRows(c.drawing);
    std::string differences;
    for (int y = 1; y <= kScreenRows; ++y) {
      for (int x = 1; x <= kScreenColumns; ++x) {
        const Cell want = ExpectedCell(rows, c.label_areas, x, y);
        const uint8_t ch = machine.ReadScreen(CellOffset(x, y));
        const uint8_t attr = machine.ReadScreen(CellOffset(x, y) + 1);
        if (ch != want.ch || attr != want.attr) {
          differences += "(" + std::to_string(x) + "," + std::to_string(y) + ") " +
                         std::to_string(ch) + "/" + std::to_string(attr) + " not " +
                         std::to_string(want.ch) + "/" + std::to_string(want.attr) + "; ";
        }
      }
    }
    EXPECT_EQ(differences, "") << c.players << " players";
    EXPECT_EQ(Screen.TextAttr, kAttrNormal) << c.players << " players";
  }
}

TEST_F(StartGameTest, StartsTheGameFieldsOfTheSeatsInPlay) {
  for (SeatState& seat : Seats) {
    seat.Score = 999;
    seat.Active = false;
  }
  Game.PlayerCount = 3;
  Game.Round = 5;
  Game.Stage = 7;
  Game.SeatsActive = 1;
  Game.GameOver = true;
  StartGame();
  EXPECT_EQ(Game.SeatsActive, 3);
  EXPECT_FALSE(Game.GameOver);
  EXPECT_EQ(Game.Round, 0);
  EXPECT_EQ(Game.Stage, 0);
  for (int seat = 1; seat <= 3; ++seat) {
    EXPECT_EQ(Seats[seat].Score, 0) << seat;
    EXPECT_TRUE(Seats[seat].Active) << seat;
  }
  EXPECT_EQ(Seats[4].Score, 999);
  EXPECT_FALSE(Seats[4].Active);
}


TEST_F(StartGameTest, StartSoundThenTheLabelFor30Ticks) {
  for (const bool sound_on : {true, false}) {
    SimMachine machine;
    AttachMachine(machine);
    ClearProgramVariables();
    Game.PlayerCount = 2;
    Game.SoundOn = sound_on;
    // The '1' of seat 1's label: its stroke in column 23 of row 3.
    std::optional<uint64_t> label_tick;
    machine.on_idle = [&] {
      if (!label_tick && machine.ReadScreen(CellOffset(23, 3)) == 0xDB) label_tick = machine.ElapsedTicks();
      machine.AdvanceOneTick();
    };
    StartGame();
    EXPECT_EQ(SpeakerCallsText(machine), sound_on ? "1 tone 1024; 1 on; 2 off; " : "1 tone 1024; 2 off; ");
    EXPECT_EQ(label_tick, 2u) << sound_on;
    EXPECT_EQ(machine.ElapsedTicks(), 32u) << sound_on;
  }
}

TEST_F(StartGameTest, EscEndsTheWaitButTypeAheadIsDiscarded) {
  Game.PlayerCount = 1;
  sim.TypeBytes("\x1B");  // typed before the board: thrown away
  sim.TypeBytesAt(12, "\x1B");
  StartGame();
  EXPECT_EQ(sim.ElapsedTicks(), 12u);
}

}  // namespace
