// The real program in a window on a private virtual X display: the window
// appears showing the program's screen, keys reach the program, ESC at the
// menu ends it with code 1, and closing the window ends it at once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "machine/frontend/monochrome_look.h"
#include "machine/frontend/screen_picture.h"
#include "machine/sim/sim_script.h"
#include "machine/window/window_layout.h"
#include "support/run_sim.h"
#include "support/temp_dir.h"
#include "terminal/disk_recording.h"
#include "terminal/tmux_session.h"  // RunCommand, WaitUntil, ReadFileText
#include "window/x_display.h"

namespace {

constexpr LookColours kGrey{0xFF000000, 0xFFAAAAAA, 0xFFFFFFFF};

// The screen memory the program shows at the end of a gurdo-sim script.
std::vector<uint8_t> SimulatedScreen(const std::string& script) {
  ScopedTempDir dir;
  std::vector<uint8_t> screen(kScreenBytes, 0);
  EXPECT_TRUE(ScreenFromRawDump(RunScript(script + "raw\n").out, screen.data()));
  return screen;
}

class RealWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Start()) GTEST_SKIP() << "Xvfb is not installed";
    key_log_ = (dir_.path() / "keys.log").string();
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Starts `gurdo --window` (and more arguments) and waits for its window;
  // the sound goes nowhere, or into a recording.
  void Launch(const std::vector<std::string>& more_arguments = {},
              const std::string& audio_recording = "") {
    const std::string out_path = (dir_.path() / "stdout.txt").string();
    setenv("GURDO_TEST_KEY_LOG", key_log_.c_str(), 1);
    setenv("SDL_AUDIODRIVER", audio_recording.empty() ? "dummy" : "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audio_recording.c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> arguments = {GURDO_PATH, "--window"};
    arguments.insert(arguments.end(), more_arguments.begin(), more_arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid_, GURDO_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("GURDO_TEST_KEY_LOG");
    ASSERT_TRUE(WaitUntil([&] { return (window_ = x_.FindWindow("Gurdo")) != 0; }))
        << "no window titled \"Gurdo\"";
  }

  // Waits for the program's end; its exit code, or -1 when it does not end.
  int ExitCode() {
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) return -1;
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void Keys(const std::vector<std::string>& keys, int delay_ms = 30) {
    std::vector<std::string> command = {"xdotool", "windowfocus", "--sync", std::to_string(window_),
                                        "key", "--delay", std::to_string(delay_ms)};
    command.insert(command.end(), keys.begin(), keys.end());
    ASSERT_EQ(RunCommand(command), 0) << "xdotool failed";
  }

  // True when every cell that does not blink is shown, pixel for pixel, as
  // the font and the look draw it (rows first_row .. last_row).
  bool WindowIs(int width, int height) {
    x_.ServeFullScreenRequests();
    std::vector<uint32_t> pixels;
    int shown_width = 0;
    int shown_height = 0;
    return x_.Capture(window_, pixels, shown_width, shown_height) && shown_width == width &&
           shown_height == height;
  }

  // True when every pixel outside the picture's place is black.
  bool BlackAround() {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    if (!x_.Capture(window_, pixels, width, height)) return false;
    const PictureRect place = PlacePicture(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool inside = x >= place.x && x < place.x + place.width && y >= place.y &&
                            y < place.y + place.height;
        if (!inside && pixels[y * width + x] != 0xFF000000) return false;
      }
    }
    return true;
  }

  bool Shows(const std::vector<uint8_t>& expected, int first_row, int last_row, int first_column = 0,
             int last_column = kWindowColumns - 1, const LookColours& colours = kGrey) {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    if (!x_.Capture(window_, pixels, width, height)) return false;
    const PictureRect place = PlacePicture(width, height);
    if (place.width > width || place.height > height) return false;
    std::vector<uint32_t> picture(kPictureWidth * kPictureHeight);
    for (int row = first_row; row <= last_row; ++row) {
      for (int column = first_column; column <= last_column; ++column) {
        const uint8_t* cell = &expected[(row * kScreenColumns + column) * 2];
        if (LookBlinks(cell[0], cell[1])) continue;
        PaintCell(cell[0], cell[1], true, colours, column, row, picture.data());
        for (int y = row * kGlyphHeight; y < (row + 1) * kGlyphHeight; ++y) {
          for (int x = column * kGlyphWidth; x < (column + 1) * kGlyphWidth; ++x) {
            const uint32_t shown =
                pixels[(place.y + y * place.scale) * width + place.x + x * place.scale];
            if (shown != picture[y * kPictureWidth + x]) return false;
          }
        }
      }
    }
    return true;
  }

  ScopedTempDir dir_;
  XDisplay x_;
  pid_t pid_ = 0;
  Window window_ = 0;
  std::string key_log_;
};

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

// F11 and Alt+Enter fill the screen (1280x1024 here: scale 4) and give the
// window back at its first size (scale 3); the picture is whole each time.
TEST_F(RealWindow, FullScreenAndBack) {
  Launch();
  const std::vector<uint8_t> menu = SimulatedScreen("wait 40\n");
  ASSERT_TRUE(WaitUntil([&] { return WindowIs(960, 768) && Shows(menu, 0, 9); }));
  for (const char* key : {"F11", "alt+Return"}) {
    SCOPED_TRACE(key);
    Keys({key});
    EXPECT_TRUE(WaitUntil([&] { return WindowIs(1280, 1024) && Shows(menu, 0, 9); }))
        << "not shown full screen";
    Keys({key});
    EXPECT_TRUE(WaitUntil([&] { return WindowIs(960, 768) && Shows(menu, 0, 9); }))
        << "not given back as a window";
  }
  EXPECT_EQ(ReadFileText(key_log_), "") << "the full-screen keys are no keys of the program's";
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
    x_.ResizeWindow(window_, width, height);
    EXPECT_TRUE(WaitUntil([&] { return WindowIs(width, height) && Shows(menu, 0, 9) && BlackAround(); }));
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
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  Keys({"x"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Keys({"Escape"});
  ASSERT_EQ(ExitCode(), 1);
  const RecordedTone tone = AnalyseRecording(audio);
  ASSERT_GE(tone.first, 0) << "no sound";
  EXPECT_GT(tone.end - tone.first, 48000 / 5) << "the note sounds until the next key";
  EXPECT_NEAR(tone.hz, 1193182.0 / 1522, 1193182.0 / 1522 * 0.005);
}

TEST(NoDisplay, SaysSoAndEndsWithCodeTwo) {
  std::string output;
  EXPECT_EQ(RunCommand({"sh", "-c", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                                        std::string(GURDO_PATH) + " --window 2>&1"},
                       &output),
            2);
  EXPECT_NE(output.find("gurdo: cannot open a window (no display"), std::string::npos) << output;
}

TEST_F(RealWindow, ClosingTheWindowEndsTheProgram) {
  Launch();
  x_.CloseWindow(window_);
  EXPECT_EQ(ExitCode(), 1);
}

}  // namespace
