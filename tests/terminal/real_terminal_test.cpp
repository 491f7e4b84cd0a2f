// The real program in a real pseudo-terminal (tmux, 80x25): the window in
// its frame, keys reaching the program, sound through SDL's disk driver, and
// a table of faults (signals, resizes, no audio device, no standard input)
// at the menu, in a game and in the calculator, each giving the terminal back.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "disk_recording.h"
#include "tmux_session.h"

namespace {

// The frame of the 40x16 window, centred in 80x25: its top line is row 3
// and its left line column 19 (both from 0).
constexpr int kFrameTop = 3;

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

const std::string kFrameTopLine = std::string(19, ' ') + "┌" + Repeat("─", 40) + "┐";
const std::string kFrameBottomLine = std::string(19, ' ') + "└" + Repeat("─", 40) + "┘";
const std::string kWindowRowStart = std::string(19, ' ') + "│";
const std::string kBanner = "Gurdo for LX ver 1.02 - Linux edition";
const std::string kSaneTerminal = "cursor 1 alternate 0 keypad 0 0";
// The terminal while the program has it: cursor hidden, alternate screen, keypad mode.
const std::string kTakenTerminal = "cursor 0 alternate 1 keypad 1 1";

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
  // settings before and after and the exit status, then keeps the pane.
  // Job control is on, as in a terminal user's shell: the program runs as
  // a job of its own, the foreground one.
  bool Launch(const std::string& program_line) {
    std::ofstream script(dir_ + "/run.sh");
    // The shell outlives a job ended by Ctrl-C, to note what it left.
    script << "set -m\n"
           << "trap 'true' INT\n"
           << "cd " << dir_ << "\n"
           << "echo $$ > shell.pid\n"
           << "stty -g > stty.before\n"
           << "ulimit -c 0\n"  // the crash signals leave no core file
           << program_line << "\n"
           << "code=$?\n"
           << "stty -g > stty.after\n"
           << "echo $code > exit.code\n"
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

  // The terminal as the shell found it before the program ran.
  void ExpectTerminalGivenBack() {
    EXPECT_EQ(ReadFileText(dir_ + "/stty.before"), ReadFileText(dir_ + "/stty.after"));
    EXPECT_FALSE(ReadFileText(dir_ + "/stty.after").empty());
    EXPECT_EQ(TerminalState(), kSaneTerminal);
  }

  std::string dir_;
  std::string skip_reason_;
  TmuxSession tmux_;
};

TEST_F(RealTerminal, WindowInItsFrameThenEscLeavesAsFound) {
  if (!Launch(GURDO_PATH)) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitForFrame()) << tmux_.Capture();
  ExpectShownThenEscLeavesAsFound();
  // The banner stays on the shell's screen, on a line of its own.
  EXPECT_NE(tmux_.Capture().find(kBanner + "\n"), std::string::npos) << tmux_.Capture();
}

TEST_F(RealTerminal, ExtendedKeysReachTheProgramAsZeroAndScanCode) {
  const std::string key_log = dir_ + "/keys.log";
  if (!Launch("GURDO_TEST_KEY_LOG=" + key_log + " " + GURDO_PATH)) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitForFrame()) << tmux_.Capture();
  // Ctrl-S is a key, not flow control; Ctrl-L only redraws; UTF-8 comes
  // as its code page 437 byte.
  tmux_.SendKeys({"Up", "Left", "Right", "Down", "Home", "NPage", "F1", "F10", "a", "C-s", "C-l", "é"});
  const std::string expected =
      "0\n72\n0\n75\n0\n77\n0\n80\n0\n71\n0\n81\n0\n59\n0\n68\n97\n19\n130\n";
  EXPECT_TRUE(WaitUntil([&] { return ReadFileText(key_log) == expected; })) << ReadFileText(key_log);
  tmux_.SendKeys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
}

TEST_F(RealTerminal, TerminalGoingAwayEndsTheProgram) {
  if (!Launch(GURDO_PATH)) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitForFrame()) << tmux_.Capture();
  const pid_t pid = ProgramPid();
  ASSERT_GT(pid, 0);
  tmux_.Stop();  // closes the pseudo-terminal's master side
  const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
  EXPECT_TRUE(WaitUntil([&] {
    const std::string stat = ReadFileText(stat_path);
    const size_t close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0;
  })) << "the program is still running";
}

TEST_F(RealTerminal, CtrlZSuspendsAndResumesWithTheWholePicture) {
  // The shell goes on when the job stops, notes the terminal, and brings
  // the job back to the foreground when the test says so.
  const std::string program_lines = std::string(GURDO_PATH) +
                                    "\nstty -g > stty.stopped\n"
                                    "while [ ! -f go ]; do sleep 0.02; done\n"
                                    "fg";
  if (!Launch(program_lines)) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitForFrame()) << tmux_.Capture();
  tmux_.SendKeys({"C-z"});
  ASSERT_TRUE(WaitUntil([&] { return !ReadFileText(dir_ + "/stty.stopped").empty(); }))
      << tmux_.Capture();
  EXPECT_EQ(ReadFileText(dir_ + "/stty.stopped"), ReadFileText(dir_ + "/stty.before"));
  EXPECT_EQ(TerminalState(), kSaneTerminal);
  std::ofstream(dir_ + "/go").close();
  ASSERT_TRUE(WaitForFrame()) << tmux_.Capture();
  ExpectShownThenEscLeavesAsFound();
}

// --- faults: a table of where the program is and what befalls it ---

// A place in the program, reached with keys from a first start (no
// settings file: the menu opens on "RPN"), and a text its screen shows.
struct Place {
  const char* name;
  std::vector<std::string> keys;
  const char* shows;
};

const Place kAtMenu{"menu", {}, "HIGH:"};
const Place kInGame{"game", {"Right", "Enter"}, "key:"};  // one player
const Place kInCalculator{"calculator", {"Enter"}, "RPN-calc"};
// Sound on, then the note of "5" sounding until the next key.
const Place kAtMenuWithANote{"menu with a note", {"Down", "Down", "Left", "5"}, "HIGH:"};

struct FaultCase {
  const char* name;
  const char* environment;  // set on the program's command line
  const char* redirection;  // of its standard streams
  const Place* place;
  int shrink_columns;       // resized to this and back, when not 0
  int shrink_rows;
  int signal_number;        // how it ends; 0: ESC, as the user leaves
  bool signal_by_key;       // typed on the terminal (Ctrl-C, Ctrl-\)
};

// No audio device: no such driver, or one that cannot open its device.
constexpr const char* kNoAudioDriver = "SDL_AUDIODRIVER=no-such-driver";
constexpr const char* kUnusableAudioDevice =
    "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent/audio.raw";
constexpr const char* kOutputToFiles = "> out.txt 2> err.txt";

const FaultCase kFaultCases[] = {
    // name                  environment            redirection      place              shrink   signal   by key
    {"TermAtMenu",           "",                    "",              &kAtMenu,          0,  0,   SIGTERM, false},
    {"TermInGame",           "",                    "",              &kInGame,          0,  0,   SIGTERM, false},
    {"TermInCalculator",     "",                    "",              &kInCalculator,    0,  0,   SIGTERM, false},
    {"HupAtMenu",            "",                    "",              &kAtMenu,          0,  0,   SIGHUP,  false},
    {"HupInGame",            "",                    "",              &kInGame,          0,  0,   SIGHUP,  false},
    {"HupInCalculator",      "",                    "",              &kInCalculator,    0,  0,   SIGHUP,  false},
    {"CtrlCAtMenu",          "",                    "",              &kAtMenu,          0,  0,   SIGINT,  true},
    {"CtrlCInGame",          "",                    "",              &kInGame,          0,  0,   SIGINT,  true},
    {"CtrlCInCalculator",    "",                    "",              &kInCalculator,    0,  0,   SIGINT,  true},
    {"QuitKeyAtMenu",        "",                    "",              &kAtMenu,          0,  0,   SIGQUIT, true},
    {"QuitKeyInGame",        "",                    "",              &kInGame,          0,  0,   SIGQUIT, true},
    {"QuitKeyInCalculator",  "",                    "",              &kInCalculator,    0,  0,   SIGQUIT, true},
    // crash signals
    {"SegvAtMenu",           "",                    "",              &kAtMenu,          0,  0,   SIGSEGV, false},
    {"FpeAtMenu",            "",                    "",              &kAtMenu,          0,  0,   SIGFPE,  false},
    // smaller than the frame: a note until the size comes back
    {"ShrunkAtMenu",         "",                    "",              &kAtMenu,          38, 12,  0,       false},
    {"ShrunkInGame",         "",                    "",              &kInGame,          30, 10,  SIGTERM, false},
    // the program runs silent and says nothing
    {"NoAudioDriver",        kNoAudioDriver,        kOutputToFiles,  &kAtMenuWithANote, 0,  0,   0,       false},
    {"AudioDeviceUnusable",  kUnusableAudioDevice,  kOutputToFiles,  &kAtMenuWithANote, 0,  0,   0,       false},
    // the program reads its keys from the terminal, not standard input
    {"InputAtEndOfFile",     "",                    "< /dev/null",   &kInCalculator,    0,  0,   0,       false},
};

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

class TerminalFault : public RealTerminal, public ::testing::WithParamInterface<FaultCase> {
 protected:
  bool Shows(const char* text) { return tmux_.Capture().find(text) != std::string::npos; }
};

TEST_P(TerminalFault, LeavesTheTerminalAsFound) {
  const FaultCase& fault = GetParam();
  const bool redirected = fault.redirection == kOutputToFiles;
  if (!Launch(std::string(fault.environment) + " " + GURDO_PATH + " " + fault.redirection)) {
    GTEST_SKIP() << skip_reason_;
  }
  ASSERT_TRUE(WaitForFrame()) << tmux_.Capture();
  ASSERT_TRUE(WaitUntil([&] { return Shows(kAtMenu.shows); })) << tmux_.Capture();
  if (!fault.place->keys.empty()) tmux_.SendKeys(fault.place->keys);
  ASSERT_TRUE(WaitUntil([&] { return Shows(fault.place->shows); }))
      << "not in the " << fault.place->name << "\n" << tmux_.Capture();

  if (fault.shrink_columns > 0) {
    tmux_.Resize(fault.shrink_columns, fault.shrink_rows);
    EXPECT_TRUE(WaitUntil([&] { return Shows("Please enlarge"); })) << tmux_.Capture();
    tmux_.Resize(80, 25);
    EXPECT_TRUE(WaitForFrame()) << tmux_.Capture();
    ExpectTitleBand();
    EXPECT_TRUE(Shows(fault.place->shows)) << tmux_.Capture();
  }

  if (fault.signal_number == 0) {
    // ESC leaves the menu; the calculator goes back to it first.
    if (fault.place == &kInCalculator) {
      tmux_.SendKeys({"Escape"});
      ASSERT_TRUE(WaitUntil([&] { return Shows(kAtMenu.shows); })) << tmux_.Capture();
    }
    tmux_.SendKeys({"Escape"});
    EXPECT_EQ(ExitCode(), 1) << tmux_.Capture();
  } else {
    if (fault.signal_by_key) {
      tmux_.SendKeys({fault.signal_number == SIGINT ? "C-c" : "C-\\"});
    } else {
      const pid_t pid = ProgramPid();
      ASSERT_GT(pid, 0);
      kill(pid, fault.signal_number);
    }
    EXPECT_EQ(ExitCode(), 128 + fault.signal_number) << tmux_.Capture();
  }
  ExpectTerminalGivenBack();

  if (redirected) {
    // Standard output holds only the banner, and nothing says that there
    // is no sound.
    EXPECT_EQ(ReadFileText(dir_ + "/out.txt"), kBanner + "\n");
    EXPECT_EQ(ReadFileText(dir_ + "/err.txt"), "");
    EXPECT_EQ(tmux_.Capture().find("Gurdo for LX ver"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalFault, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& row) {
                           return std::string(row.param.name);
                         });

TEST_F(RealTerminal, BuzzReachesTheRecordedStreamTickExact) {
  const std::string audio = dir_ + "/audio.raw";
  if (!Launch("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + audio + " " + GURDO_PROBE_PATH + " tone")) {
    GTEST_SKIP() << skip_reason_;
  }
  ASSERT_EQ(ExitCode(), 1) << tmux_.Capture();
  ExpectTerminalGivenBack();
  // The buzz: divisor 1522 (784 Hz) for 20 ticks, to the sample.
  const RecordedTone tone = AnalyseRecording(audio);
  ASSERT_GE(tone.first, 0) << "no sound";
  EXPECT_NEAR(tone.end - tone.first, 20 * 65536 * 48000.0 / 1193182, 2.0);
  EXPECT_NEAR(tone.hz, 1193182.0 / 1522, 1193182.0 / 1522 * 0.005);
}

TEST_F(RealTerminal, MenuNoteReachesTheRecordedStream) {
  const std::string audio = dir_ + "/audio.raw";
  if (!Launch("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + audio + " " + GURDO_PATH)) {
    GTEST_SKIP() << skip_reason_;
  }
  ASSERT_TRUE(WaitUntil([&] { return tmux_.Capture().find("SOUND ON") != std::string::npos; }))
      << tmux_.Capture();
  // To the sound row, sound on, then the note of "5" (G5, divisor 1522)
  // until a key without a note.
  tmux_.SendKeys({"Down", "Down", "Left", "5"});
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  tmux_.SendKeys({"x"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  tmux_.SendKeys({"Escape"});
  ASSERT_EQ(ExitCode(), 1) << tmux_.Capture();
  const RecordedTone tone = AnalyseRecording(audio);
  ASSERT_GE(tone.first, 0) << "no sound";
  EXPECT_GT(tone.end - tone.first, 48000 / 5) << "the note sounds until the next key";
  EXPECT_NEAR(tone.hz, 1193182.0 / 1522, 1193182.0 / 1522 * 0.005);
}

}  // namespace
