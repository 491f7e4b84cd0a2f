// Recorded games in a real window on a private virtual X display: a game
// played with --window --record replays in gurdo-sim to the very screen and
// speaker calls the window had, and a recording played with --window
// --replay shows what gurdo-sim shows, deaf to the keyboard until its end.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "window/real_window.h"
#include "window/recording_checks.h"

namespace {

using RecordedWindow = RealWindow;

TEST_F(RecordedWindow, AGameRecordedInTheWindowReplaysInGurdoSimToTheVeryScreenAndSound) {
  Launch({"--record", "game.txt"});
  const std::string recording_path = (dir_.path() / "game.txt").string();
  // One player, sound on, start; then wait out the board's opening, which
  // takes no keys.
  Keys({"Right", "Down", "Down", "Left", "Return"});
  ASSERT_TRUE(WaitUntil([&] { return LastWait(ReadFileText(recording_path)) >= 100; }, kGenerousWaitMs))
      << ReadFileText(recording_path);
  // Aim and fire, keys coming at any moment of a tick, then the quit prompt.
  for (const char* key : {"q", "o", "p", "a", "k"}) {
    Keys({key});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  Keys({"Escape"});
  ASSERT_TRUE(WaitUntil([&] {
    const std::string keys = ReadFileText(key_log_);
    return keys.size() >= 3 && keys.compare(keys.size() - 3, 3, "27\n") == 0;
  })) << "key bytes read: " << ReadFileText(key_log_);
  // The quit prompt drawn and its sound made: the window and its speaker
  // calls are gurdo-sim's in the recording so far, once the pause's three
  // ticks of tune before the prompt are over (nothing changes after that
  // until a key).
  EXPECT_TRUE(WaitUntil([&] {
    const std::string so_far = ReadFileText(recording_path);
    SimEnd sim;
    std::string said;
    return so_far.find("\ntype \\e\n") != std::string::npos && LastWait(so_far) >= 4 &&
           PlayInSim(so_far, sim, said) && ShotShows(TakeShot(), sim.screen) &&
           ReadFileText(speaker_log_) == sim.sound;
  })) << "the window never showed the quit prompt\n" << ReadFileText(recording_path);
  const Shot window = TakeShot();
  const std::string window_sound = ReadFileText(speaker_log_);
  // Closing the window ends the game; the recording is whole up to then.
  x_.CloseWindow(window_);
  EXPECT_EQ(ExitCode(), 1);

  const std::string recording = ReadFileText(recording_path);
  EXPECT_EQ(recording.rfind("# gurdo recording", 0), 0u) << recording;
  for (const char* line : {"\nclock ", "\ntype {right}\n", "\ntype \\r\n", "\ntype k\n", "\ntype \\e\n"}) {
    EXPECT_NE(recording.find(line), std::string::npos) << line << " is not in\n" << recording;
  }
  const SimEnd sim = SimulatedEnd(recording);
  EXPECT_TRUE(ShotShows(window, sim.screen)) << "the window's last screen is not gurdo-sim's\n" << recording;
  EXPECT_NE(window_sound, "");
  EXPECT_EQ(sim.sound, window_sound);
  EXPECT_EQ(RecordedKeyBytes(recording), ReadFileText(key_log_));
}

// A game recorded with --window --record: one player, sound on, five
// shots, ESC for the quit prompt, then the window closed.
constexpr const char* kRecordedGame =
    "# gurdo recording: replay it with gurdo --replay FILE or gurdo-sim FILE\n"
    "clock 11:40:39.58\n"
    "type {right}\n"
    "wait 1\n"
    "type {down}\n"
    "wait 1\n"
    "type {down}\n"
    "type {left}\n"
    "wait 1\n"
    "type \\r\n"
    "wait 100\n"
    "type q\n"
    "wait 3\n"
    "type o\n"
    "wait 4\n"
    "type p\n"
    "wait 3\n"
    "type a\n"
    "wait 3\n"
    "type k\n"
    "wait 4\n"
    "type \\e\n"
    "wait 6\n";

TEST_F(RecordedWindow, AReplayShowsWhatGurdoSimShowsIgnoringTheKeyboard) {
  std::ofstream(dir_.path() / "game.txt") << kRecordedGame;
  const SimEnd sim = SimulatedEnd(kRecordedGame);
  Launch({"--replay", "game.txt"});
  // Keys typed while it plays change nothing: ESC and "y" would quit.
  Keys({"Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Keys({"y", "Up", "Escape", "y"});
  ASSERT_TRUE(WaitUntil([&] { return ShotShows(TakeShot(), sim.screen); }, kGenerousWaitMs))
      << "the window never showed gurdo-sim's last screen";
  // The recording's last ticks, and a little more: its last screen stays.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_TRUE(StillRunning()) << "the replay ended before a key";
  EXPECT_TRUE(ShotShows(TakeShot(), sim.screen));
  EXPECT_EQ(ReadFileText(speaker_log_), sim.sound);
  EXPECT_EQ(ReadFileText(key_log_), RecordedKeyBytes(kRecordedGame)) << "keys typed reached the program";
  // A key at the end leaves.
  Keys({"x"});
  EXPECT_EQ(ExitCode(), 0);
}

// Closing the window, or Ctrl-C on the terminal it was started from, ends a
// replay at once.
struct EndCase {
  const char* name;
  bool close_window;  // otherwise an interrupt
  int exit_code;
};

const EndCase kEndCases[] = {
    {"ClosingTheWindow", true, 1},
    {"CtrlC", false, 128 + SIGINT},
};

void PrintTo(const EndCase& row, std::ostream* out) { *out << row.name; }

class ReplayEnd : public RealWindow, public testing::WithParamInterface<EndCase> {};

TEST_P(ReplayEnd, EndsItAtOnce) {
  std::ofstream(dir_.path() / "game.txt") << kRecordedGame;
  Launch({"--replay", "game.txt"});
  ASSERT_TRUE(WaitUntil([&] { return !ReadFileText(key_log_).empty(); })) << "the replay does not play";
  if (GetParam().close_window) {
    x_.CloseWindow(window_);
  } else {
    kill(pid_, SIGINT);
  }
  EXPECT_EQ(ExitCode(), GetParam().exit_code);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayEnd, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& row) { return std::string(row.param.name); });

}  // namespace
