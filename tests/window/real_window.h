// The real program in a window on a private virtual X display: start
// `gurdo --window`, type into its window, read its pixels back and set them
// beside the screen gurdo-sim shows, wait for its end.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "frontends/window/window_layout.h"
#include "pc/pixels/screen_picture.h"
#include "pc/sim/sim_script.h"
#include "pc/text/monochrome_look.h"
#include "support/run_sim.h"
#include "support/temp_dir.h"
#include "terminal/tmux_session.h"  // RunCommand, WaitUntil, ReadFileText
#include "window/x_display.h"

inline constexpr LookColours kGrey{0xFF000000, 0xFFAAAAAA, 0xFFFFFFFF};

// The screen memory the program shows at the end of a gurdo-sim script.
inline std::vector<uint8_t> SimulatedScreen(const std::string& script) {
  ScopedTempDir dir;
  std::vector<uint8_t> screen(kScreenBytes, 0);
  EXPECT_TRUE(ScreenFromRawDump(RunScript(script + "raw\n").out, screen.data()));
  return screen;
}

class RealWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!StartDisplay(1280, 1024)) GTEST_SKIP() << "Xvfb is not installed";
  }
  // The virtual display, its screen width x height; false without Xvfb.
  bool StartDisplay(int width, int height) {
    key_log_ = (dir_.path() / "keys.log").string();
    speaker_log_ = (dir_.path() / "speaker.log").string();
    return x_.Start(width, height);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Starts `gurdo --window` (and more arguments) and waits for its window;
  // the sound goes nowhere, or into a recording. The key bytes it reads go
  // to key_log_, and in a recorded or played run its speaker calls to
  // speaker_log_.
  void Launch(const std::vector<std::string>& more_arguments = {},
              const std::string& audio_recording = "") {
    std::vector<std::string> arguments = {GURDO_PATH, "--window"};
    arguments.insert(arguments.end(), more_arguments.begin(), more_arguments.end());
    LaunchCommand(arguments, audio_recording);
  }

  // As Launch, for a command that opens the program's window; its standard
  // output goes to stdout.txt and its standard error to stderr.txt.
  void LaunchCommand(std::vector<std::string> arguments, const std::string& audio_recording = "",
                     int window_timeout_ms = kGenerousWaitMs) {
    const std::string out_path = (dir_.path() / "stdout.txt").string();
    const std::string error_path = (dir_.path() / "stderr.txt").string();
    setenv("GURDO_TEST_KEY_LOG", key_log_.c_str(), 1);
    setenv("GURDO_TEST_SPEAKER_LOG", speaker_log_.c_str(), 1);
    setenv("SDL_AUDIODRIVER", audio_recording.empty() ? "dummy" : "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audio_recording.c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("GURDO_TEST_KEY_LOG");
    unsetenv("GURDO_TEST_SPEAKER_LOG");
    ASSERT_TRUE(WaitUntil([&] { return (window_ = x_.FindWindow("Gurdo")) != 0; },
                          window_timeout_ms))
        << "no window titled \"Gurdo\"";
  }

  std::string StandardOutput() { return ReadFileText((dir_.path() / "stdout.txt").string()); }
  std::string StandardError() { return ReadFileText((dir_.path() / "stderr.txt").string()); }

  // Waits for the program's end; its exit code (128 and the signal's
  // number when a signal ended it, as a shell says), or -1 when it does not
  // end.
  int ExitCode() {
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) return -1;
    pid_ = 0;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  bool StillRunning() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

  void Keys(const std::vector<std::string>& keys, int delay_ms = 30) {
    std::vector<std::string> command = {"xdotool", "windowfocus", "--sync", std::to_string(window_),
                                        "key", "--delay", std::to_string(delay_ms)};
    command.insert(command.end(), keys.begin(), keys.end());
    ASSERT_EQ(RunCommand(command), 0) << "xdotool failed";
  }

  // True when the window is width x height pixels, once the requests for
  // full screen are answered (unless the display is to have no window
  // manager at all).
  bool WindowIs(int width, int height, bool serve_full_screen = true) {
    if (serve_full_screen) x_.ServeFullScreenRequests();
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

  // The window's pixels as they are now.
  struct Shot {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
  };
  Shot TakeShot() {
    Shot shot;
    if (!x_.Capture(window_, shot.pixels, shot.width, shot.height)) shot = Shot{};
    return shot;
  }

  // As ShotShows, for the window as it is now (rows first_row .. last_row).
  bool Shows(const std::vector<uint8_t>& expected, int first_row, int last_row, int first_column = 0,
             int last_column = kWindowColumns - 1, const LookColours& colours = kGrey) {
    return ShotShows(TakeShot(), expected, first_row, last_row, first_column, last_column, colours);
  }

  // True when every cell that does not blink is shown in the shot, pixel
  // for pixel, as the font and the look draw it (with_sign: in a window
  // with the room's sign below the picture).
  static bool ShotShows(const Shot& shot, const std::vector<uint8_t>& expected, int first_row = 0,
                        int last_row = kWindowRows - 1, int first_column = 0,
                        int last_column = kWindowColumns - 1, const LookColours& colours = kGrey,
                        bool with_sign = false) {
    const std::vector<uint32_t>& pixels = shot.pixels;
    const int width = shot.width;
    const int height = shot.height;
    if (pixels.empty()) return false;
    const PictureRect place = PlacePicture(width, height, with_sign);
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
  std::string speaker_log_;
};

