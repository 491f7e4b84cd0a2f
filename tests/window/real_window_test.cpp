// The real program in a window on a private virtual X display: the window
// appears showing the program's screen, keys reach the program, ESC at the
// menu ends it with code 1, and closing the window ends it at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/disk_recording.h"
#include "window/real_window.h"

namespace {

TEST_F(RealWindow, ShowsTheMenuAndEscEndsWithCodeOne) {
  Launch();
  const std::vector<uint8_t> menu = SimulatedScreen("wait 40\n");
  EXPECT_TRUE(WaitUntil([&] { return Shows(menu, 0, kWindowRows - 1); }))
      << "the window does not show the title and menu as the font and look draw them";
  Keys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
  EXPECT_EQ(ReadFileText((dir_.path() / "stdout.txt").string()),
            "Gurdo for LX ver 1.02 - Linux edition\n");
}

TEST_F(RealWindow, KeysStartAFourPlayerGame) {
  Launch();
  const std::vector<uint8_t> board = SimulatedScreen("wait 30\ntype {right}{right}{right}{right}\\r\nwait 100\n");
  Keys({"Right", "Right", "Right", "Right", "Return"});
  EXPECT_TRUE(WaitUntil([&] { return ReadFileText(key_log_) == "0\n77\n0\n77\n0\n77\n0\n77\n13\n"; }))
      << "key bytes read: " << ReadFileText(key_log_);
  // The board's heading, the same in every game.
  EXPECT_TRUE(WaitUntil([&] { return Shows(board, 0, 0, 10, 29); }))
      << "the window does not show the four-player board";
}

// Keys pressed all at once (four players at one keyboard) all arrive, in
// order: letters as typed, Shift's capitals, and an arrow's two bytes.
TEST_F(RealWindow, KeysPressedTogetherAllArriveInOrder) {
  Launch();
  Keys({"q", "z", "c", "b", "shift+p", "Up", "r", "9", "m", "shift+a", "x", "k"}, 0);
  const std::string expected = "113\n122\n99\n98\n80\n0\n72\n114\n57\n109\n65\n120\n107\n";
  EXPECT_TRUE(WaitUntil([&] { return ReadFileText(key_log_) == expected; }))
      << "key bytes read: " << ReadFileText(key_log_);
}

// The keypad as on a PC: without Num Lock its keys move and Shift types
// the digit; with Num Lock they type digits and Shift moves. A first key is
// waited for, so the window has taken in the keyboard's state (Num Lock
// off) before Num Lock changes.
TEST_F(RealWindow, TheKeypadWithShiftIsThePCs) {
  Launch();
  Keys({"Right"});
  ASSERT_TRUE(WaitUntil([&] { return ReadFileText(key_log_) == "0\n77\n"; }))
      << "key bytes read: " << ReadFileText(key_log_);
  Keys({"KP_Down", "shift+KP_Down", "Num_Lock", "KP_Down", "shift+KP_Down", "Num_Lock"});
  const std::string expected = "0\n77\n0\n80\n50\n50\n0\n80\n";
  EXPECT_TRUE(WaitUntil([&] { return ReadFileText(key_log_) == expected; }))
      << "key bytes read: " << ReadFileText(key_log_);
}

// F11 and Alt+Enter fill the screen (1280x1024 here: scale 4) and give the
// window back at its first size (scale 3); the picture is whole each time.
// With a window manager it is asked for full screen; without one the
// window fills the screen itself.
TEST_F(RealWindow, FullScreenAndBack) {
  for (const bool window_manager : {false, true}) {
    SCOPED_TRACE(window_manager ? "with a window manager" : "without a window manager");
    if (window_manager) x_.AnnounceWindowManager();
    key_log_ = (dir_.path() / (window_manager ? "keys-wm.log" : "keys.log")).string();
    Launch();
    const std::vector<uint8_t> menu = SimulatedScreen("wait 40\n");
    ASSERT_TRUE(WaitUntil([&] { return WindowIs(960, 768, window_manager) && Shows(menu, 0, 9); }));
    for (const char* key : {"F11", "alt+Return"}) {
      SCOPED_TRACE(key);
      Keys({key});
      EXPECT_TRUE(WaitUntil([&] {
        return WindowIs(1280, 1024, window_manager) && Shows(menu, 0, 9) && x_.AtOrigin(window_);
      })) << "not shown full screen";
      Keys({key});
      EXPECT_TRUE(WaitUntil([&] { return WindowIs(960, 768, window_manager) && Shows(menu, 0, 9); }))
          << "not given back as a window";
    }
    EXPECT_EQ(ReadFileText(key_log_), "") << "the full-screen keys are no keys of the program's";
    Keys({"Escape"});
    EXPECT_EQ(ExitCode(), 1);
  }
}

// A resized window shows the picture at the largest whole scale that fits,
// centred, and black around it. (Sizes that stay on the screen: only what
// is on it can be read back.)
TEST_F(RealWindow, ResizedWindowKeepsAWholeScale) {
  Launch();
  const std::vector<uint8_t> menu = SimulatedScreen("wait 40\n");
  for (const auto& size : {std::pair{700, 860}, std::pair{1100, 560}, std::pair{960, 768}}) {
    const int width = size.first;
    const int height = size.second;
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    // Asked again while the window is not that size: without a window
    // manager, a request made while SDL still places its new window can be
    // undone by SDL's own placing.
    EXPECT_TRUE(WaitUntil([&] {
      if (!WindowIs(width, height)) x_.ResizeWindow(window_, width, height);
      return WindowIs(width, height) && Shows(menu, 0, 9) && BlackAround();
    }));
  }
}

// --look draws in other colours; a look of no such name is refused.
TEST_F(RealWindow, LooksByName) {
  for (const NamedLook& look : kLooks) {
    SCOPED_TRACE(look.name);
    Launch({"--look", std::string(look.name)});
    const std::vector<uint8_t> menu = SimulatedScreen("wait 40\n");
    EXPECT_TRUE(WaitUntil([&] { return Shows(menu, 0, 9, 0, kWindowColumns - 1, look.colours); }));
    Keys({"Escape"});
    EXPECT_EQ(ExitCode(), 1);
  }
  std::string errors;
  EXPECT_EQ(RunCommand({"sh", "-c", std::string(GURDO_PATH) + " --window --look purple 2>&1"}, &errors), 2);
  EXPECT_EQ(errors, "gurdo: no look named \"purple\" (the looks: grey, green, amber, lcd)\n");
}

// Sound on in the menu, then the note of "5" (G5, divisor 1522) until a
// key without a note, through the same speaker as the terminal's.
TEST_F(RealWindow, MenuNoteReachesTheRecordedStream) {
  const std::string audio = (dir_.path() / "audio.raw").string();
  Launch({}, audio);
  Keys({"Down", "Down", "Left", "5"});
  ASSERT_TRUE(WaitUntil([&] { return AnalyseRecording(audio).Length() > 48000 / 5; }))
      << "the note does not sound on until the next key";
  Keys({"x"});
  Keys({"Escape"});
  ASSERT_EQ(ExitCode(), 1);
  const RecordedTone tone = AnalyseRecording(audio);
  ASSERT_GE(tone.first, 0) << "no sound";
  EXPECT_GT(tone.end - tone.first, 48000 / 5) << "the note sounds until the next key";
  EXPECT_NEAR(tone.hz, 1193182.0 / 1522, 1193182.0 / 1522 * 0.005);
}

// Without a display the program's own line is all that standard error
// shows, however the environment names no display: nothing named, an X
// display or a Wayland socket nobody serves, and no XDG_RUNTIME_DIR (which
// the Wayland client library complains of when it is tried).
TEST(NoDisplay, SaysSoAloneAndEndsWithCodeTwo) {
  struct Case {
    const char* what;
    const char* variables;
  };
  const Case cases[] = {
      {"nothing named", ""},
      {"an X display nobody serves", "DISPLAY=:4093"},
      {"a Wayland socket nobody serves", "WAYLAND_DISPLAY=gurdo-test-nobody"},
      {"both", "DISPLAY=:4093 WAYLAND_DISPLAY=gurdo-test-nobody"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string errors;
    EXPECT_EQ(RunCommand({"sh", "-c",
                          "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR " +
                              std::string(c.variables) + " " + GURDO_PATH +
                              " --window 2>&1 >/dev/null"},
                         &errors),
              2);
    EXPECT_EQ(errors,
              "gurdo: cannot open a window (no display: neither DISPLAY nor WAYLAND_DISPLAY leads "
              "to one)\n");
  }
}

TEST_F(RealWindow, ClosingTheWindowEndsTheProgram) {
  Launch();
  x_.CloseWindow(window_);
  EXPECT_EQ(ExitCode(), 1);
}

// `make window`, as a new user types it, opens the window (here with
// nothing left to build) and says nothing but the banner; Esc ends it.
TEST_F(RealWindow, MakeWindowOpensTheWindow) {
  // Whatever an edit left to build (a manual page) is built first.
  ASSERT_EQ(RunCommand({"env", "-u", "MAKELEVEL", "-u", "MAKEFLAGS", "-u", "MFLAGS", "cmake",
                        "--build", GURDO_BUILD_DIR}),
            0);
  LaunchCommand({"env", "-u", "MAKELEVEL", "-u", "MAKEFLAGS", "-u", "MFLAGS", "make", "-f",
                 std::string(GURDO_SOURCE_DIR) + "/Makefile",
                 std::string("BUILD_DIR=") + GURDO_BUILD_DIR, "window"},
                "", 60000);
  const std::vector<uint8_t> menu = SimulatedScreen("wait 40\n");
  EXPECT_TRUE(WaitUntil([&] { return Shows(menu, 0, 9); }));
  Keys({"Escape"});
  EXPECT_EQ(ExitCode(), 0) << "make failed: " << StandardError();
  EXPECT_EQ(StandardOutput(), "Gurdo for LX ver 1.02 - Linux edition\n");
  EXPECT_EQ(StandardError(), "");
}

// A window destroyed from outside (`xdotool windowclose`, a window manager
// gone wrong) ends the program as closing it does: code 1, nothing said;
// at the menu, and in a four-player game, whose screen changes all the time.
TEST_F(RealWindow, AWindowDestroyedFromOutsideEndsTheProgramQuietly) {
  for (const bool in_game : {false, true}) {
    SCOPED_TRACE(in_game ? "in a game" : "at the menu");
    Launch();
    const std::vector<uint8_t> menu = SimulatedScreen("wait 40\n");
    ASSERT_TRUE(WaitUntil([&] { return Shows(menu, 0, 9); }));
    if (in_game) {
      Keys({"Right", "Right", "Right", "Right", "Return"});
      ASSERT_TRUE(WaitUntil([&] { return ReadFileText(key_log_).ends_with("13\n"); }));
    }
    x_.DestroyWindow(window_);
    EXPECT_EQ(ExitCode(), 1);
    EXPECT_EQ(StandardError(), "");
  }
}

// The display going away ends the program as a closed window does.
TEST_F(RealWindow, TheDisplayGoingAwayEndsTheProgramQuietly) {
  Launch();
  x_.Stop();
  EXPECT_EQ(ExitCode(), 1);
  EXPECT_EQ(StandardError(), "");
}

}  // namespace
