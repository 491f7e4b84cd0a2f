// Four game pads in a real window on a private virtual X display, SDL
// virtual pads pressed through SDL's own events: the menu by pad, each pad
// its seat's keys in a four-player game, a pad pulled out while held lets
// go, a pad plugged in takes the free seat, the quit question by pad; and
// the game recorded meanwhile replays in gurdo-sim to the window's screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "terminal/pad_script.h"
#include "window/real_window.h"
#include "window/recording_checks.h"

namespace {

class PadsInTheWindow : public RealWindow {
 protected:
  // The window in front: SDL keeps pad events from a window that is not.
  void Focus() {
    ASSERT_EQ(RunCommand({"xdotool", "windowfocus", "--sync", std::to_string(window_)}), 0);
  }

  // How many times the program has read this key byte.
  int KeyCount(int byte) {
    const std::string log = ReadFileText(key_log_);
    const std::string line = std::to_string(byte) + "\n";
    int count = 0;
    for (size_t at = 0; (at = log.find(line, at)) != std::string::npos; at += line.size()) {
      if (at == 0 || log[at - 1] == '\n') ++count;
    }
    return count;
  }

  // Waits until the key log grows by `bytes` key bytes read.
  bool KeysRead(size_t bytes) {
    return WaitUntil([&] {
      const std::string log = ReadFileText(key_log_);
      return static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) >= bytes;
    });
  }
};

TEST_F(PadsInTheWindow, FourPadsPlayAFourPlayerGameThatReplaysInGurdoSim) {
  PadScript pads((dir_.path() / "pads.fifo").string());
  Launch({"--record", "game.txt"});
  const std::string recording_path = (dir_.path() / "game.txt").string();
  Focus();
  ASSERT_TRUE(pads.Send("attach 1\nattach 2\nattach 3\nattach 4\n"));
  // The fresh menu opens on RPN: the D-pad to four players, A starts.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(pads.Tap(1, "dpright"));
  ASSERT_TRUE(pads.Tap(2, "a"));
  ASSERT_TRUE(KeysRead(9)) << ReadFileText(key_log_);
  ASSERT_TRUE(WaitUntil([&] { return LastWait(ReadFileText(recording_path)) >= 100; }))
      << ReadFileText(recording_path);
  // Each pad aims (D-pad, shoulder, stick) and fires (face buttons) for its
  // own seat: CV aims and BN fires for seat 1, QW and ZX for 2, 3M and 9O
  // for 3, 7U and RE for 4.
  const char* aims[] = {"dpup", "leftshoulder", "dpleft", "rightshoulder"};
  const char* fires[] = {"a", "b", "x", "y"};
  for (int pad = 1; pad <= 4; ++pad) {
    ASSERT_TRUE(pads.Tap(pad, aims[pad - 1]));
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    ASSERT_TRUE(pads.Tap(pad, fires[pad - 1]));
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
  ASSERT_TRUE(pads.Send("stick 3 0 -30000\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  ASSERT_TRUE(pads.Send("stick 3 0 0\n"));
  ASSERT_TRUE(KeysRead(9 + 9)) << ReadFileText(key_log_);
  for (const char byte : std::string("cbqz97r")) EXPECT_EQ(KeyCount(byte), 1) << byte;
  EXPECT_EQ(KeyCount('3'), 2);  // the D-pad and the stick
  // Pad 2 holds its fire: the key repeats, then the pad is pulled out and
  // the repeats stop; pads 1, 3 and 4 keep their seats.
  ASSERT_TRUE(pads.Send("press 2 a\n"));
  ASSERT_TRUE(WaitUntil([&] { return KeyCount('z') >= 4; })) << ReadFileText(key_log_);
  ASSERT_TRUE(pads.Send("detach 2\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int z_when_lost = KeyCount('z');
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(KeyCount('z'), z_when_lost) << "a lost pad's button still repeats";
  // A new pad takes the free seat, 2; the others are still theirs.
  ASSERT_TRUE(pads.Send("attach 5\n"));
  ASSERT_TRUE(pads.Tap(5, "dpdown"));
  ASSERT_TRUE(pads.Tap(4, "b"));
  ASSERT_TRUE(WaitUntil([&] { return KeyCount('q') == 2 && KeyCount('r') == 2; })) << ReadFileText(key_log_);
  // Start asks to quit; B at the question is N, and the game goes on;
  // Start again, and the question stays.
  ASSERT_TRUE(pads.Tap(1, "start"));
  ASSERT_TRUE(WaitUntil([&] { return KeyCount(27) == 1; })) << ReadFileText(key_log_);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(pads.Tap(3, "b"));
  ASSERT_TRUE(WaitUntil([&] { return KeyCount('n') == 1; })) << ReadFileText(key_log_);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(pads.Tap(4, "back"));
  ASSERT_TRUE(WaitUntil([&] { return KeyCount(27) == 2; })) << ReadFileText(key_log_);
  // The window is gurdo-sim's screen for the recording so far, once the
  // question's tune is over.
  EXPECT_TRUE(WaitUntil([&] {
    const std::string so_far = ReadFileText(recording_path);
    SimEnd sim;
    std::string said;
    return LastWait(so_far) >= 4 && PlayInSim(so_far, sim, said) && ShotShows(TakeShot(), sim.screen);
  })) << "the window never showed gurdo-sim's screen\n" << ReadFileText(recording_path);
  const Shot window = TakeShot();
  x_.CloseWindow(window_);
  EXPECT_EQ(ExitCode(), 1);
  const std::string recording = ReadFileText(recording_path);
  for (const char* line : {"\ntype {right}\n", "\ntype \\r\n", "\ntype c\n", "\ntype b\n", "\ntype q\n",
                           "\ntype z\n", "\ntype 3\n", "\ntype 9\n", "\ntype 7\n", "\ntype r\n",
                           "\ntype \\e\n", "\ntype n\n"}) {
    EXPECT_NE(recording.find(line), std::string::npos) << line << " is not in\n" << recording;
  }
  EXPECT_TRUE(ShotShows(window, SimulatedEnd(recording).screen)) << recording;
  EXPECT_EQ(RecordedKeyBytes(recording), ReadFileText(key_log_));
}

TEST_F(PadsInTheWindow, TheMenuAndBothQuestionsByPad) {
  PadScript pads((dir_.path() / "pads.fifo").string());
  Launch({"--record", "menu.txt"});
  const std::string recording_path = (dir_.path() / "menu.txt").string();
  // The recording's last wait, once a line is in it.
  const auto waited_after = [&](const std::string& line, int ticks) {
    return WaitUntil([&] {
      const std::string so_far = ReadFileText(recording_path);
      return so_far.find(line) != std::string::npos && LastWait(so_far) >= ticks;
    });
  };
  Focus();
  ASSERT_TRUE(pads.Send("attach 1\n"));
  // One player, X for the handicap mark, the stick down and the D-pad up
  // again, from two pads; Start starts.
  ASSERT_TRUE(pads.Tap(1, "dpright"));
  ASSERT_TRUE(pads.Send("attach 2\n"));
  ASSERT_TRUE(pads.Tap(2, "x"));
  ASSERT_TRUE(pads.Send("stick 1 0 30000\nstick 1 0 0\n"));
  ASSERT_TRUE(pads.Tap(2, "dpup"));
  ASSERT_TRUE(pads.Tap(1, "start"));
  ASSERT_TRUE(waited_after("\ntype \\r\n", 100)) << ReadFileText(recording_path);
  // Back asks to quit, A says yes; at "Try Again?" B says no: the menu,
  // where B leaves.
  ASSERT_TRUE(pads.Tap(1, "back"));
  ASSERT_TRUE(waited_after("\ntype \\e\n", 10)) << ReadFileText(recording_path);
  ASSERT_TRUE(pads.Tap(2, "a"));
  ASSERT_TRUE(waited_after("\ntype y\n", 60)) << ReadFileText(recording_path);
  ASSERT_TRUE(pads.Tap(2, "b"));
  ASSERT_TRUE(waited_after("\ntype n\n", 30)) << ReadFileText(recording_path);
  ASSERT_TRUE(pads.Tap(1, "b"));
  EXPECT_EQ(ExitCode(), 1);
  EXPECT_EQ(ReadFileText(key_log_), "0\n77\n32\n0\n80\n0\n72\n13\n27\n121\n110\n27\n");
}

}  // namespace
