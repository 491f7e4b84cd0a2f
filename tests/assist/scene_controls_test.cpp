// The scenes' controls and a pad's, typed into the program on the simulated
// machine: each does there what its name says, with the keys the scene on
// screen gives it; a seat's keys reach that seat alone, by the game's own
// key tables.
#include "assist/scene_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assist/pad_keys.h"
#include "assist/scene_text.h"
#include "assist/screen_scene.h"
#include "console/devices.h"
#include "glyphs/panels.h"
#include "pc/sim/sim_script.h"
#include "pc/text/key_text.h"
#include "support/run_sim.h"
#include "support/temp_dir.h"

namespace {

// The program driven by keys chosen from what it shows: every look runs the
// script so far on a fresh program.
class Drive {
 public:
  // Replays the whole script from program start with the dump commands added at the end. They go
  // on a temporary copy, so looking at the screen never becomes part of the script that later keys
  // build on.
  SimRun Run(const std::string& dumps) const {
    ScopedTempDir dir;
    return RunScript(script_ + dumps);
  }

  // A dump that can't be read is recorded as a failure but the call goes on, since gtest's fatal
  // assertions can't be used in a function that returns a value. The buffer starts as zeros, which
  // ReadScene takes for SceneKind::kOther.
  Scene Look() const {
    const SimRun run = Run("raw\n");
    std::vector<uint8_t> screen(kScreenBytes, 0);
    EXPECT_TRUE(ScreenFromRawDump(run.out, screen.data())) << run.err;
    return ReadScene(screen.data());
  }

  // Row `row` (1-based) of the window as the screen dump shows it.
  std::string WindowRow(int row) const {
    // The last "screen @" header is the one wanted, as this call's dump comes at the end of the
    // script. Each step of the loop moves to the next line end, so for row 1 `at` stops at the end
    // of the header and the text after it is returned. Too few lines give an empty string.
    const std::string out = Run("screen\n").out;
    size_t at = out.rfind("screen @");
    for (int r = 0; r < row && at != std::string::npos; ++r) at = out.find('\n', at + 1);
    return at == std::string::npos ? std::string() : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  }

  // With no keys only the wait is added, so a control that stands for nothing still lets the
  // program's time pass.
  void Type(const std::string& keys, int ticks) {
    if (!keys.empty()) script_ += "type " + KeyText(keys) + "\n";
    script_ += "wait " + std::to_string(ticks) + "\n";
  }

  // The keys the scene on screen gives its control `name`, typed.
  void Press(const std::string& name, int ticks = 5) {
    // The look comes first because the keys depend on the scene reached so far. Each press
    // therefore costs one more run of the whole script.
    const Scene scene = Look();
    for (const NamedControl& control : SceneControls(scene)) {
      if (control.name == name) return Type(control.keys, ticks);
    }
    // A name the scene lacks fails the test here and leaves the script as it was, so later looks
    // show the same scene.
    ADD_FAILURE() << "no control " << name << " in " << SceneJson(scene);
  }

  // The keys a pad's control stands for in the scene on screen, typed.
  void PressPad(int seat, PadControl control, int ticks = 5) {
    // Unlike Press, a control with no keys in this scene is no failure: Type then only waits.
    Type(PadControlKeys(Look(), seat, control), ticks);
  }

 private:
  // The program needs this time to draw its menu before the first look or key.
  std::string script_ = "wait 40\n";
};

// Keeps the order SceneControls gives, so the tests that compare this list check the order as well
// as the names.
std::vector<std::string> Names(const Scene& scene) {
  std::vector<std::string> names;
  for (const NamedControl& control : SceneControls(scene)) names.push_back(control.name);
  return names;
}

// Which of the game's key tables a key is in, as the game reads it: "aim 2",
// "fire 3", or "" for none; "several" when it is in more than one.
std::string SeatKeyOf(const std::string& keys, int players) {
  // The game reads one key at a time, so a longer string is reported as such and matches no
  // expected answer.
  if (keys.size() != 1) return keys.empty() ? "" : "not one key";
  // Controls give letters unshifted, as in "r" for seat 4's fire key, so the key is put in upper
  // case before the tables are searched.
  const char key = static_cast<char>(UpperCaseKey(static_cast<uint8_t>(keys[0])));
  std::string found;
  for (int seat = 1; seat <= players; ++seat) {
    for (const bool fire : {false, true}) {
      // The tables are indexed by the number of players and then by the seat, counted from 1. The
      // same key may belong to another seat in a game of another size.
      const std::string_view table = fire ? FireKeys[players][seat] : AimKeys[players][seat];
      if (table.find(key) == std::string_view::npos) continue;
      // A second hit turns the answer into "several", and further hits keep it so. An answer such
      // as "aim 2" thus proves that no other seat and no fire table has the key.
      found = found.empty() ? std::string(fire ? "fire " : "aim ") + std::to_string(seat) : "several";
    }
  }
  return found;
}

// A game of `players` from the fresh menu, past the opening waits.
Drive GameOf(int players) {
  // The fresh menu stands on 0 players, the calculator, and each "right" adds one: two presses
  // choose a two-player game.
  Drive drive;
  for (int i = 0; i < players; ++i) drive.Press("right");
  drive.Press("enter", 100);
  return drive;
}

TEST(SceneControls, TheMenusControlsMoveItsCursorMarkAndChoose) {
  Drive drive;
  Scene scene = drive.Look();
  ASSERT_EQ(scene.kind, SceneKind::kMenu);
  EXPECT_EQ(Names(scene), (std::vector<std::string>{"up", "down", "left", "right", "space", "enter", "esc"}));
  // The fresh menu: RPN, team, sound off, the cursor on the players.
  drive.Press("right");
  // The fresh menu has row 1, mode 2 and sound 2. Down and left make the mode 1 on row 2, then
  // down and left make the sound 1 on row 3.
  drive.Press("down");
  drive.Press("left");
  drive.Press("down");
  drive.Press("left");
  scene = drive.Look();
  EXPECT_EQ(scene.menu.players, 1);
  EXPECT_EQ(scene.menu.mode, 1);
  EXPECT_EQ(scene.menu.sound, 1);
  EXPECT_EQ(scene.menu.row, 3);
  // Two ups lead from row 3 back to the players' row, where space sets the handicap mark.
  drive.Press("up");
  drive.Press("up");
  drive.Press("space");
  EXPECT_EQ(drive.WindowRow(10).substr(13, 1), "H") << "seat 1's handicap mark";
  drive.Press("enter", 100);
  scene = drive.Look();
  EXPECT_EQ(scene.kind, SceneKind::kGame);
  EXPECT_EQ(scene.seat_count, 1);

  // Leaving gets its own drive, because no scene is left to look at once the program has ended;
  // the run's output is searched instead.
  Drive leaving;
  leaving.Press("esc");
  EXPECT_NE(leaving.Run("").out.find("exit "), std::string::npos) << "Esc leaves the program";
}

TEST(SceneControls, TheCalculatorsKeypadComputesAndEscLeavesIt) {
  struct Case {
    std::vector<std::string> presses;
    std::string y;  // the Y register after one more Enter
  };
  // The extra Enter pushes the result up into Y, where it is read. For the first case 1.5 times 2
  // leaves 3 in X, and Enter copies it to Y. The last case also shows that a leading 0 is dropped.
  const Case cases[] = {
      {{"1", "point", "5", "enter", "2", "multiply"}, "3."},
      {{"7", "enter", "2", "subtract"}, "5."},
      {{"8", "enter", "2", "divide"}, "4."},
      {{"2", "enter", "3", "add"}, "5."},
      {{"9", "root"}, "3."},
      {{"4", "inverse"}, "0.25"},
      {{"5", "sign"}, "-5."},
      {{"1", "6", "rubout"}, "1."},
      {{"6", "clear", "2"}, "2."},
      {{"0", "3", "4", "5", "6", "7", "8", "9"}, "3456789."},
  };
  Drive calculator;
  calculator.Press("enter");  // the fresh menu is on RPN
  ASSERT_EQ(calculator.Look().kind, SceneKind::kCalculator);
  for (const Case& c : cases) {
    // A copy of the drive starts each case from the calculator just opened, so nothing from an
    // earlier case remains on the stack.
    Drive drive = calculator;
    std::string pressed;
    for (const std::string& name : c.presses) {
      drive.Press(name, 1);
      pressed += name + " ";
    }
    drive.Press("enter");
    const std::string row = drive.WindowRow(8);
    const size_t at = row.find("Y =");
    ASSERT_NE(at, std::string::npos) << pressed << row;
    // The number starts at the first character after "Y =" that is not a blank and ends before the
    // next blank, or at the end of the row.
    const std::string y = row.substr(row.find_first_not_of(' ', at + 3));
    EXPECT_EQ(y.substr(0, y.find(' ')), c.y) << pressed;
  }
  Drive back = calculator;
  back.Press("esc", 40);
  EXPECT_EQ(back.Look().kind, SceneKind::kMenu);
}

TEST(SceneControls, EachSeatsAimAndFireReachThatSeatAlone) {
  for (int players = 1; players <= 4; ++players) {
    SCOPED_TRACE(players);
    const Scene scene = GameOf(players).Look();
    ASSERT_EQ(scene.kind, SceneKind::kGame);
    ASSERT_EQ(scene.seat_count, players);
    // The expected order is esc first, then aim and fire for each seat in turn.
    std::vector<std::string> names = {"esc"};
    for (int seat = 1; seat <= players; ++seat) {
      const std::string prefix = "seat" + std::to_string(seat) + ".";
      names.push_back(prefix + "aim");
      names.push_back(prefix + "fire");
      EXPECT_EQ(SeatKeyOf(ControlKeys(scene, Control::kAim, seat), players), "aim " + std::to_string(seat));
      EXPECT_EQ(SeatKeyOf(ControlKeys(scene, Control::kFire, seat), players), "fire " + std::to_string(seat));
    }
    EXPECT_EQ(Names(scene), names) << "no answers without a question";
    // In a four-player game this asks for seat 5, which must give no keys rather than read past
    // the last seat.
    EXPECT_EQ(ControlKeys(scene, Control::kAim, players + 1), "") << "no seat beyond the players";
  }
}

TEST(SceneControls, EscAsksToQuitAndTheAnswersAnswer) {
  Drive drive = GameOf(2);
  drive.Press("esc", 10);
  Scene scene = drive.Look();
  ASSERT_EQ(scene.question, SceneQuestion::kQuit);
  // The answers come between esc and the seats' controls, which stay listed while the question is
  // open.
  EXPECT_EQ(Names(scene), (std::vector<std::string>{"esc", "yes", "no", "seat1.aim", "seat1.fire", "seat2.aim",
                                                    "seat2.fire"}));
  drive.Press("no");
  EXPECT_EQ(drive.Look().question, SceneQuestion::kNone) << "back to the game";
  drive.Press("esc", 10);
  drive.Press("yes", 60);
  EXPECT_EQ(drive.Look().question, SceneQuestion::kTryAgain);
  drive.Press("no", 40);
  EXPECT_EQ(drive.Look().kind, SceneKind::kMenu);
}

TEST(SceneControls, ThePageHasThemByNameAsKeyText) {
  Drive drive;
  const std::string menu = SceneJson(drive.Look());
  // The backslashes pass through two levels of escaping: four in this source are two in the JSON,
  // which a reader of the JSON turns into one, giving the key text \s for space.
  EXPECT_NE(menu.find("\"controls\":{\"up\":\"{up}\",\"down\":\"{down}\",\"left\":\"{left}\",\"right\":\"{right}\","
                      "\"space\":\"\\\\s\",\"enter\":\"\\\\r\",\"esc\":\"\\\\e\"}"),
            std::string::npos)
      << menu;
  drive.Press("enter");
  const std::string calculator = SceneJson(drive.Look());
  EXPECT_NE(calculator.find("\"rubout\":\"\\\\b\""), std::string::npos) << calculator;
  EXPECT_NE(calculator.find("\"divide\":\"/\""), std::string::npos) << calculator;
  const std::string game = SceneJson(GameOf(4).Look());
  EXPECT_NE(game.find("\"seat4.aim\":\"7\",\"seat4.fire\":\"r\""), std::string::npos) << game;
}

// --- a game pad's controls ---

TEST(PadKeys, APadMovesTheMenuAndStartsAGame) {
  // Seats 1, 2 and 0 take turns here because the menu must obey a pad whatever its seat. Two moves
  // right give 2 players, then down and left set the mode on row 2 to 1.
  Drive drive;
  drive.PressPad(1, PadControl::kStickRight);
  drive.PressPad(2, PadControl::kRight);  // any pad, seat or none
  drive.PressPad(0, PadControl::kDown);
  drive.PressPad(1, PadControl::kLeft);
  Scene scene = drive.Look();
  EXPECT_EQ(scene.menu.players, 2);
  EXPECT_EQ(scene.menu.row, 2);
  EXPECT_EQ(scene.menu.mode, 1);
  drive.PressPad(1, PadControl::kStickUp);
  drive.PressPad(1, PadControl::kX);
  // Seat marks are two columns apart: seat 1's is at offset 13 and seat 2's at 15.
  EXPECT_EQ(drive.WindowRow(10).substr(15, 1), "H") << "seat 2's handicap mark";
  drive.PressPad(1, PadControl::kA, 100);
  scene = drive.Look();
  EXPECT_EQ(scene.kind, SceneKind::kGame);
  EXPECT_EQ(scene.seat_count, 2);

  Drive leaving;
  leaving.PressPad(1, PadControl::kB);
  EXPECT_NE(leaving.Run("").out.find("exit "), std::string::npos) << "B leaves the program";
}

TEST(PadKeys, InAGameAPadAimsAndFiresForItsSeatAloneAndStartAsksToQuit) {
  for (const int players : {2, 4}) {
    SCOPED_TRACE(players);
    const Scene scene = GameOf(players).Look();
    // Seat 0 and seats above the number of players are tried too. With two players, seats 3 and 4
    // must give nothing but Esc.
    for (int seat = 0; seat <= 4; ++seat) {
      for (int c = 0; c < kPadControlCount; ++c) {
        const auto control = static_cast<PadControl>(c);
        const std::string keys = PadControlKeys(scene, seat, control);
        // Esc is allowed to any pad, even one that only watches, so it is passed over before the
        // checks on the seat.
        if (keys.empty() || keys == "\x1b") continue;
        EXPECT_NE(seat, 0) << "a pad without a seat watches: control " << c;
        EXPECT_LE(seat, players) << "a seat beyond the players watches: control " << c;
        const std::string reached = SeatKeyOf(keys, players);
        EXPECT_TRUE(reached == "aim " + std::to_string(seat) || reached == "fire " + std::to_string(seat))
            << "seat " << seat << ", control " << c << ": " << reached;
      }
    }
    // The D-pad, the stick and the shoulders aim; the face buttons fire.
    for (const PadControl aim : {PadControl::kUp, PadControl::kStickLeft, PadControl::kLeftShoulder}) {
      // The loop above would also pass if pads gave no keys at all; these checks make sure that
      // the last seat really aims and the first really fires.
      EXPECT_EQ(SeatKeyOf(PadControlKeys(scene, players, aim), players), "aim " + std::to_string(players));
    }
    for (const PadControl fire : {PadControl::kA, PadControl::kY}) {
      EXPECT_EQ(SeatKeyOf(PadControlKeys(scene, 1, fire), players), "fire 1");
    }
  }
  Drive drive = GameOf(2);
  drive.PressPad(1, PadControl::kStart, 10);
  EXPECT_EQ(drive.Look().question, SceneQuestion::kQuit);
}

TEST(PadKeys, AtAQuestionAnyPadAnswersAndInTheCalculatorNoneTypes) {
  Drive drive = GameOf(2);
  drive.PressPad(2, PadControl::kBack, 10);
  ASSERT_EQ(drive.Look().question, SceneQuestion::kQuit);
  // The D-pad has no keys while a question is open, so this only waits and the question must still
  // be there.
  drive.PressPad(1, PadControl::kUp);  // aims nothing, answers nothing
  EXPECT_EQ(drive.Look().question, SceneQuestion::kQuit);
  drive.PressPad(0, PadControl::kB);
  EXPECT_EQ(drive.Look().question, SceneQuestion::kNone) << "no: back to the game";
  drive.PressPad(1, PadControl::kStart, 10);
  drive.PressPad(0, PadControl::kA, 60);
  EXPECT_EQ(drive.Look().question, SceneQuestion::kTryAgain) << "yes: the game ends";

  Drive calculator;
  calculator.Press("enter");
  const Scene scene = calculator.Look();
  ASSERT_EQ(scene.kind, SceneKind::kCalculator);
  // Every control is tried, Start and Back included, so a pad can't even leave the calculator.
  for (int c = 0; c < kPadControlCount; ++c) {
    EXPECT_EQ(PadControlKeys(scene, 1, static_cast<PadControl>(c)), "") << "control " << c;
  }
}

}  // namespace
