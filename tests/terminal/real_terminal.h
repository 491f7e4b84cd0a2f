// The real program in a tmux pane (80x25) run from a small shell script
// that notes the terminal settings before and after and the exit status:
// the fixture shared by the tests of the program in a real terminal.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tmux_session.h"

// The frame of the 40x16 window, centred in 80x25: its top line is row 3
// and its left line column 19 (both from 0).
inline constexpr int kFrameTop = 3;

inline std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

inline const std::string kFrameTopLine = std::string(19, ' ') + "┌" + Repeat("─", 40) + "┐";
inline const std::string kFrameBottomLine = std::string(19, ' ') + "└" + Repeat("─", 40) + "┘";
inline const std::string kWindowRowStart = std::string(19, ' ') + "│";
inline const std::string kBanner = "Gurdo for LX ver 1.02 - Linux edition";
inline const std::string kSaneTerminal = "cursor 1 alternate 0 keypad 0 0";
// The terminal while the program has it: cursor hidden, alternate screen, keypad mode.
inline const std::string kTakenTerminal = "cursor 0 alternate 1 keypad 1 1";

class RealTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gurdo-terminal-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }

  void TearDown() override {
    tmux_.Stop();
    std::filesystem::remove_all(dir_);
  }

  // Runs program_line in the pane from a script that notes the terminal
  // settings before and after and the exit status, runs after_lines, then
  // keeps the pane. Job control is on, as in a terminal user's shell: the
  // program runs as a job of its own, the foreground one. The locale is
  // UTF-8 and the sound goes nowhere (not to the machine's sound device,
  // which other tests and users share) unless program_line says otherwise.
  bool Launch(const std::string& program_line, const std::string& after_lines = "") {
    std::ofstream script(dir_ + "/run.sh");
    // The shell outlives a job ended by Ctrl-C, to note what it left.
    script << "set -m\n"
           << "trap 'true' INT\n"
           << "cd " << dir_ << "\n"
           << "export LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy\n"
           << "echo $$ > shell.pid\n"
           << "stty -g > stty.before\n"
           << "ulimit -c 0\n"  // the crash signals leave no core file
           << program_line << "\n"
           << "code=$?\n"
           << "stty -g > stty.after\n"
           << "echo $code > exit.code\n"
           << after_lines << "\n"
           << "exec sleep 60\n";
    script.close();
    return tmux_.Start("sh " + dir_ + "/run.sh", skip_reason_);
  }

  bool FrameShown() {
    const std::vector<std::string> lines = tmux_.CaptureLines();
    return lines.size() > kFrameTop + 17 && lines[kFrameTop] == kFrameTopLine &&
           lines[kFrameTop + 17] == kFrameBottomLine;
  }

  bool WaitForFrame() { return WaitUntil([&] { return FrameShown(); }); }

  // The first row of the window holds the program's title band, in
  // reverse, whichever screen shows it.
  void ExpectTitleBand() {
    std::string row;
    WaitUntil([&] {
      const std::vector<std::string> lines = tmux_.CaptureLines();
      row = lines.size() > kFrameTop + 1u ? lines[kFrameTop + 1] : "";
      return row.find("Gurdo for LX") != std::string::npos;
    });
    EXPECT_EQ(row.compare(0, kWindowRowStart.size(), kWindowRowStart), 0) << row;
    EXPECT_NE(row.find("Gurdo for LX"), std::string::npos) << row;
    std::istringstream with_attributes(tmux_.Capture(true));
    std::string attributed_row;
    for (int i = 0; i <= kFrameTop + 1; ++i) std::getline(with_attributes, attributed_row);
    const size_t reverse = attributed_row.find("\033[7m");
    EXPECT_NE(reverse, std::string::npos) << "the title band is drawn in reverse";
    EXPECT_LT(reverse, attributed_row.find("Gurdo for LX"));
  }

  // The program's exit status as the shell saw it; -1 if it did not end.
  int ExitCode() {
    const std::string path = dir_ + "/exit.code";
    if (!WaitUntil([&] { return !ReadFileText(path).empty(); })) return -1;
    return std::stoi(ReadFileText(path));
  }

  pid_t ProgramPid() {
    const std::string shell = ReadFileText(dir_ + "/shell.pid");
    const int shell_pid = std::stoi(shell);
    const std::string children_path =
        "/proc/" + std::to_string(shell_pid) + "/task/" + std::to_string(shell_pid) + "/children";
    std::string children;
    WaitUntil([&] {
      children = ReadFileText(children_path);
      return !children.empty();
    });
    return children.empty() ? -1 : std::stoi(children);
  }

  std::string TerminalState() {
    return tmux_.Query(
        "cursor #{cursor_flag} alternate #{alternate_on} keypad #{keypad_cursor_flag} "
        "#{keypad_flag}");
  }

  // The title band up with the terminal taken; ESC ends with exit 1 and
  // the terminal as it was found.
  void ExpectShownThenEscLeavesAsFound() {
    ExpectTitleBand();
    EXPECT_EQ(TerminalState(), kTakenTerminal);
    tmux_.SendKeys({"Escape"});
    EXPECT_EQ(ExitCode(), 1);
    ExpectTerminalGivenBack();
  }

  // The terminal as the shell found it before the program ran. The
  // settings are the shell's own reading; tmux reads the program's last
  // bytes in its own time, so its state is waited for (nothing the shell
  // does after the program sets it).
  void ExpectTerminalGivenBack() {
    EXPECT_EQ(ReadFileText(dir_ + "/stty.before"), ReadFileText(dir_ + "/stty.after"));
    EXPECT_FALSE(ReadFileText(dir_ + "/stty.after").empty());
    ExpectTerminalState(kSaneTerminal);
  }

  // The pane's state becomes `expected`, once tmux has read what was sent.
  void ExpectTerminalState(const std::string& expected) {
    std::string state;
    EXPECT_TRUE(WaitUntil([&] { return (state = TerminalState()) == expected; })) << state;
  }

  std::string dir_;
  std::string skip_reason_;
  TmuxSession tmux_;
};

