// Game pads in the terminal machine, in a real pseudo-terminal (tmux): SDL
// virtual pads pressed through SDL's events, which the terminal's sleep
// wakes for; two pads play a recorded two-player game, one is pulled out
// while held, and the recording replays in gurdo-sim to the terminal's
// screen and its very keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/text/text_window.h"
#include "terminal/pad_script.h"
#include "terminal/tmux_session.h"
#include "window/recording_checks.h"

namespace {

class PadsInTheTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gurdo-pads-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    tmux_.Stop();
    std::filesystem::remove_all(dir_);
  }

  bool Launch(const std::string& arguments) {
    std::ofstream script(dir_ + "/run.sh");
    script << "cd " << dir_ << "\n"
           << "LC_ALL=C.UTF-8 GURDO_TEST_KEY_LOG=keys.log GURDO_TEST_PADS=pads.fifo SDL_AUDIODRIVER=dummy "
           << GURDO_PATH << " " << arguments << "\n"
           << "echo $? > exit.code\n"
           << "exec sleep 60\n";
    script.close();
    return tmux_.Start("sh " + dir_ + "/run.sh", skip_reason_);
  }

  int KeyCount(char byte) {
    std::istringstream log(ReadFileText(dir_ + "/keys.log"));
    int count = 0;
    for (std::string line; std::getline(log, line);) count += line == std::to_string(static_cast<int>(byte)) ? 1 : 0;
    return count;
  }

  // The window's rows first..last as the terminal shows them (the frame's
  // top line is row 3, 19 columns of margin and the frame's line before).
  std::string TerminalRows(int first, int last) {
    const std::vector<std::string> lines = tmux_.CaptureLines();
    std::string rows;
    for (int row = first; row <= last; ++row) {
      const size_t at = static_cast<size_t>(row + 4);
      rows += (at < lines.size() ? Utf8Columns(lines[at], 20, 40) : std::string()) + "\n";
    }
    return rows;
  }

  static std::string Utf8Columns(const std::string& line, int first, int count) {
    std::string out;
    int column = 0;
    for (size_t i = 0; i < line.size();) {
      size_t length = 1;
      const auto lead = static_cast<unsigned char>(line[i]);
      if (lead >= 0xF0) length = 4; else if (lead >= 0xE0) length = 3; else if (lead >= 0xC0) length = 2;
      if (column >= first && column < first + count) out += line.substr(i, length);
      i += length;
      ++column;
    }
    for (; column < first + count; ++column) out += ' ';
    return out;
  }

  static std::string SimRows(const std::vector<uint8_t>& screen, int first, int last) {
    std::istringstream lines(TextWindowCharacterLines(screen.data()));
    std::string rows;
    int row = 0;
    for (std::string line; std::getline(lines, line); ++row) {
      if (row >= first && row <= last) rows += line + "\n";
    }
    return rows;
  }

  std::string dir_;
  std::string skip_reason_;
  TmuxSession tmux_;
};

TEST_F(PadsInTheTerminal, TwoPadsPlayARecordedGameThatReplaysInGurdoSim) {
  PadScript pads(dir_ + "/pads.fifo");
  if (!Launch("--record game.txt")) GTEST_SKIP() << skip_reason_;
  const std::string recording_path = dir_ + "/game.txt";
  ASSERT_TRUE(WaitUntil([&] { return tmux_.Capture().find("HIGH:") != std::string::npos; })) << tmux_.Capture();
  ASSERT_TRUE(pads.Send("attach 1\nattach 2\n"));
  ASSERT_TRUE(pads.Tap(2, "dpright"));
  ASSERT_TRUE(pads.Send("stick 1 30000 0\nstick 1 0 0\n"));
  ASSERT_TRUE(pads.Tap(1, "a"));
  ASSERT_TRUE(WaitUntil([&] { return LastWait(ReadFileText(recording_path)) >= 100; }))
      << ReadFileText(recording_path);
  // Seat 1 aims with Q and fires with R, seat 2 with U and P.
  for (const auto& [pad, button] : {std::pair{1, "dpdown"}, {2, "leftshoulder"}, {1, "b"}, {2, "y"}}) {
    ASSERT_TRUE(pads.Tap(pad, button));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  ASSERT_TRUE(WaitUntil([&] { return KeyCount('q') == 1 && KeyCount('u') == 1 && KeyCount('r') == 1 &&
                                     KeyCount('p') == 1; }))
      << ReadFileText(dir_ + "/keys.log");
  // Pad 1 holds its aim and is pulled out: the repeats stop.
  ASSERT_TRUE(pads.Send("press 1 dpleft\n"));
  ASSERT_TRUE(WaitUntil([&] { return KeyCount('q') >= 4; })) << ReadFileText(dir_ + "/keys.log");
  ASSERT_TRUE(pads.Send("detach 1\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int q_when_lost = KeyCount('q');
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(KeyCount('q'), q_when_lost) << "a lost pad's button still repeats";
  // Pad 2 asks to quit; the question stays on screen.
  ASSERT_TRUE(pads.Tap(2, "start"));
  ASSERT_TRUE(WaitUntil([&] {
    const std::string so_far = ReadFileText(recording_path);
    return so_far.find("\ntype \\e\n") != std::string::npos && LastWait(so_far) >= 10;
  })) << ReadFileText(recording_path);
  // The board as gurdo-sim has it for the recording (the blinking question
  // row left out), and the very keys.
  const std::string recording = ReadFileText(recording_path);
  const std::vector<uint8_t> sim = SimulatedEnd(recording).screen;
  EXPECT_TRUE(WaitUntil([&] { return TerminalRows(0, 14) == SimRows(sim, 0, 14); }))
      << TerminalRows(0, 14) << "is not\n" << SimRows(sim, 0, 14);
  EXPECT_EQ(RecordedKeyBytes(recording), ReadFileText(dir_ + "/keys.log"));
  for (const char* line : {"\ntype {right}\n", "\ntype \\r\n", "\ntype q\n", "\ntype u\n", "\ntype r\n",
                           "\ntype p\n", "\ntype \\e\n"}) {
    EXPECT_NE(recording.find(line), std::string::npos) << line << " is not in\n" << recording;
  }
}

}  // namespace
