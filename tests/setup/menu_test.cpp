// The title screen and the setup menu, called directly on a fresh program:
// keys are typed ahead and the menu returns at their Enter.
#include "setup/menu.h"

#include <string>

#include "console/screen.h"
#include "settings/settings.h"
#include "support/fresh_program.h"
#include "support/speaker_calls.h"

namespace {

// A row of the screen from column x, with the full block shown as '#'.
std::string Picture(const std::string& text) {
  std::string picture;
  for (const char c : text) picture += c == '\xDB' ? '#' : c;
  return picture;
}


}  // namespace

class MenuTest : public FreshProgram {
 protected:
  // Runs the menu on keys typed ahead; they must end with Enter or ESC.
  void RunMenu(const std::string& keys) {
    sim.TypeBytes(keys);
    result = SetupMenu();
  }

  std::string Marks() const {
    std::string marks;
    for (int seat = 1; seat <= kSeatCount; ++seat) marks += result.Handicap[seat] ? 'H' : '.';
    return marks;
  }

  MenuResult result{};
};

TEST_F(MenuTest, TitleBandLogoAndModelLine) {
  DrawTitle();
  EXPECT_EQ(TextAt(1, 1, 40), "= Gurdo for LX ver 1.02 =   (Linux port)");
  for (int x = 1; x <= 40; ++x) EXPECT_EQ(AttrAt(x, 1), kAttrReverse) << x;
  const char* const logo[] = {
      "   ###           #                      ",
      "   #             #      for             ",
      "           ### ### ###   95/100/200LX   ",
      "   # # # # #   # # # #                  ",
      "   ### ### #   ### ###                  ",
  };
  for (int row = 3; row <= 7; ++row) {
    std::string text = TextAt(1, row, 40);
    for (char& c : text) c = c == '\0' ? ' ' : c;  // never-drawn cells
    EXPECT_EQ(Picture(text), logo[row - 3]) << "row " << row;
  }
  // The logo's blank cells are written as spaces, the rest is left alone.
  EXPECT_EQ(CharAt(5, 4), ' ');
  EXPECT_EQ(CharAt(3, 3), 0);
  EXPECT_EQ(CharAt(23, 3), 0);
  EXPECT_EQ(AttrAt(36, 5), kAttrReverse);
  EXPECT_EQ(AttrAt(37, 5), kAttrReverse);
  EXPECT_EQ(AttrAt(35, 5), kAttrNormal);
  EXPECT_EQ(AttrAt(4, 3), kAttrNormal);
  EXPECT_EQ(Screen.TextAttr, kAttrNormal);
}

TEST_F(MenuTest, StartingValuesComeFromAValidRecordOrTheDefaults) {
  struct Case {
    SettingsRecord record;
    int16_t players;
    bool contest;
    bool sound;
    int32_t high_score;
    const char* high_line;  // row 9 from column 15
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, 0, false, false, 0, "HIGH:     0"},
      {{5, 0, 0, 0, 0}, 1, true, true, 0, "HIGH:     0"},
      {{0, 0, 0, 800, static_cast<uint8_t>(CheckValue(800) ^ 1)}, 1, true, true, 0, "HIGH:     0"},
      {{3, 7, 0, 1230, CheckValue(1230)}, 3, true, false, 1230, "HIGH:  1230"},
      {{4, 0, 200, 1234567, CheckValue(1234567)}, 4, false, true, 1234567, "HIGH:1234567"},
  };
  for (const Case& c : cases) {
    ClearProgramVariables();
    Settings = c.record;
    const SettingsRecord before = Settings;
    RunMenu("\r");
    EXPECT_EQ(result.Choices.PlayerCount, c.players) << c.high_line;
    EXPECT_EQ(result.Choices.ContestMode, c.contest) << c.high_line;
    EXPECT_EQ(result.Choices.SoundOn, c.sound) << c.high_line;
    EXPECT_EQ(result.Choices.HighScore, c.high_score) << c.high_line;
    EXPECT_EQ(TextAt(15, 9, 12).c_str(), std::string(c.high_line));
    EXPECT_EQ(Settings.Players, before.Players);  // the menu leaves the record alone
  }
  EXPECT_EQ(TextAt(31, 16, 10), "[ESC]/[CR]");
}

TEST_F(MenuTest, KeysMoveTheCursorChangeTheValuesAndSetTheMarks) {
  using namespace std::string_literals;
  struct Case {
    std::string keys;  // before the Enter
    int16_t players;
    bool contest;
    bool sound;
    const char* marks;
  };
  // The starting values are the defaults: 1 player, contest, sound on. The
  // arrows arrive as 0 and then the code of a capital letter.
  const Case cases[] = {
      {"", 1, true, true, "...."},
      {"MMMMMM", 4, true, true, "...."},    // Right stops at 4
      {"KKK", 0, true, true, "...."},       // Left stops at "RPN"
      {"\0M"s, 2, true, true, "...."},      // the Right arrow
      {"\0P\0M\0M"s, 1, false, true, "...."},
      {"\0P\0P\0M\0H\0H\0M"s, 2, true, false, "...."},
      {"PPPPM", 1, true, false, "...."},    // Down stops at the sound row
      {"PPPKKK", 1, true, true, "...."},    // Left stops at "SOUND ON "
      {"PMM", 1, false, true, "...."},      // Right stops at " TEAM  "
      {"PHHHM", 2, true, true, "...."},     // capital H is Up and stops at row 1
      {"PhM", 1, false, true, "...."},      // small h does nothing
      {" ", 1, true, true, "H..."},
      {"MM K", 2, true, true, "..H."},      // marks kept above the players
      {"M M M M", 4, true, true, ".HHH"},
      {"  ", 1, true, true, "...."},        // space toggles
      {"K ", 0, true, true, "...."},        // no mark with "RPN"
      {"P ", 1, true, true, "...."},        // nor in another row
      {"PP ", 1, true, true, "...."},
  };
  for (const Case& c : cases) {
    ClearProgramVariables();
    Settings = {9, 0, 0, 0, 0};  // invalid: the defaults
    RunMenu(c.keys + "\r");
    EXPECT_EQ(result.Choices.PlayerCount, c.players) << c.keys;
    EXPECT_EQ(result.Choices.ContestMode, c.contest) << c.keys;
    EXPECT_EQ(result.Choices.SoundOn, c.sound) << c.keys;
    EXPECT_EQ(Marks(), c.marks) << c.keys;
  }
}

TEST_F(MenuTest, EnterChoosesTheCalculatorOrAGameAndEscLeaves) {
  using namespace std::string_literals;
  struct Case {
    std::string keys;
    MenuChoice choice;
    size_t keys_left;  // typed after the key that ended the menu
  };
  const Case cases[] = {
      {"\r", MenuChoice::kGame, 0},
      {"K\r", MenuChoice::kCalculator, 0},
      {"MMM\r", MenuChoice::kGame, 0},
      {"MKK\r", MenuChoice::kCalculator, 0},
      {"\x1B", MenuChoice::kLeave, 0},
      {"K\x1B\r", MenuChoice::kLeave, 1},
      {"\0H\x1BM\r"s, MenuChoice::kLeave, 2},
  };
  for (const Case& c : cases) {
    sim = SimMachine();
    ClearProgramVariables();
    Settings = {9, 0, 0, 0, 0};  // invalid: the defaults
    RunMenu(c.keys);
    EXPECT_EQ(result.Choice, c.choice) << c.keys;
    EXPECT_EQ(sim.KeysWaiting(), c.keys_left) << c.keys;
  }
}

TEST_F(MenuTest, MarksShowAboveTheirDigits) {
  Settings = {9, 0, 0, 0, 0};
  RunMenu("M MM \r");
  EXPECT_EQ(TextAt(14, 10, 8), "  H   H ");
  EXPECT_EQ(TextAt(10, 11, 21), "RPN 1 2 3 4 PLAYER(S)");
  for (int x = 14; x <= 21; ++x) EXPECT_EQ(AttrAt(x, 10), kAttrNormal) << x;
}

TEST_F(MenuTest, HighlightFollowsTheCursorRowAndTheChoices) {
  struct Cell {
    int x;
    int y;
    uint8_t attr;
  };
  // Defaults (1, contest, sound on), then Down: the cursor is in row 2.
  Settings = {9, 0, 0, 0, 0};
  RunMenu("P\r");
  const Cell cells[] = {
      {10, 11, kAttrNormal}, {12, 11, kAttrNormal},  // "RPN", not chosen
      {13, 11, kAttrNormal},                         // the space after it
      {14, 11, kAttrReverse},                        // "1", chosen in another row
      {16, 11, kAttrNormal},  {20, 11, kAttrNormal},
      {22, 11, kAttrNormal},                         // "PLAYER(S)"
      {12, 13, kAttrBlinkReverse}, {18, 13, kAttrBlinkReverse},  // "CONTEST"
      {22, 13, kAttrBlink},   {28, 13, kAttrBlink},              // " TEAM  "
      {10, 15, kAttrReverse}, {18, 15, kAttrReverse},            // "SOUND ON "
      {22, 15, kAttrNormal},  {30, 15, kAttrNormal},             // "SOUND OFF"
  };
  for (const Cell& cell : cells) {
    EXPECT_EQ(AttrAt(cell.x, cell.y), cell.attr) << cell.x << "," << cell.y;
  }
  EXPECT_EQ(TextAt(12, 13, 7), "CONTEST");
  EXPECT_EQ(TextAt(22, 13, 7), " TEAM  ");
  EXPECT_EQ(TextAt(10, 15, 9), "SOUND ON ");
  EXPECT_EQ(TextAt(22, 15, 9), "SOUND OFF");
  EXPECT_EQ(Screen.TextAttr, kAttrNormal);

  // Back up into row 1 with "2" chosen: the players row blinks.
  ClearProgramVariables();
  Settings = {9, 0, 0, 0, 0};
  RunMenu("M\r");
  EXPECT_EQ(AttrAt(10, 11), kAttrBlink);
  EXPECT_EQ(AttrAt(14, 11), kAttrBlink);
  EXPECT_EQ(AttrAt(16, 11), kAttrBlinkReverse);
  EXPECT_EQ(AttrAt(15, 11), kAttrNormal);
  EXPECT_EQ(AttrAt(12, 13), kAttrReverse);
  EXPECT_EQ(AttrAt(22, 13), kAttrNormal);
}

TEST_F(MenuTest, ExclamationMarkShowsTheContactLineAndTheMenuGoesOn) {
  DrawTitle();
  RunMenu("!M\r");
  EXPECT_EQ(TextAt(1, 1, 40), std::string(ContactLine));
  for (int x = 1; x <= 40; ++x) EXPECT_EQ(AttrAt(x, 1), kAttrReverse) << x;
  EXPECT_EQ(result.Choices.PlayerCount, 1);  // from "RPN" of the all-zero record
  EXPECT_EQ(AttrAt(12, 13), kAttrNormal);
}

TEST_F(MenuTest, NoteKeysFollowTheSoundChoiceBeingEdited) {
  struct Case {
    const char* keys;
    const char* calls;
  };
  // The defaults have sound on. Every key without a note closes the gate.
  const Case cases[] = {
      {"5h\r", "0 tone 1522; 0 on; 0 off; 0 off; "},
      {"0.=9\r", "0 tone 3044; 0 on; 0 tone 2712; 0 on; 0 tone 2416; 0 on; 0 tone 1016; 0 on; 0 off; "},
      {"PPM5\r", "0 off; 0 off; 0 off; 0 tone 1522; 0 off; "},
      {"PPMK1\r", "0 off; 0 off; 0 off; 0 off; 0 tone 2280; 0 on; 0 off; "},
      {"1 \r", "0 tone 2280; 0 on; 0 off; 0 off; "},
  };
  for (const Case& c : cases) {
    SimMachine machine;
    AttachMachine(machine);
    ClearProgramVariables();
    Settings = {9, 0, 0, 0, 0};
    machine.TypeBytes(c.keys);
    SetupMenu();
    EXPECT_EQ(SpeakerCallsText(machine), c.calls) << c.keys;
    EXPECT_FALSE(machine.GateOpen()) << c.keys;
  }
}

TEST_F(MenuTest, ANoteSoundsUntilTheNextKeyWithoutOne) {
  Settings = {9, 0, 0, 0, 0};
  sim.TypeBytes("7");
  sim.TypeBytesAt(40, "\r");
  SetupMenu();
  EXPECT_EQ(SpeakerCallsText(sim), "0 tone 1208; 0 on; 40 off; ");
}
