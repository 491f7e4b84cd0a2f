// The real program in a real pseudo-terminal (tmux, 80x25): the window in
// its frame, keys reaching the program, sound through SDL's disk driver, and
// a table of faults (signals, resizes, no audio device, no standard input)
// at the menu, in a game and in the calculator, each giving the terminal back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "disk_recording.h"
#include "real_terminal.h"
#include "tmux_session.h"

namespace {

TEST_F(RealTerminal, WindowInItsFrameThenEscLeavesAsFound) {
  if (!Launch(GURDO_PATH)) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitForFrame()) << tmux_.Capture();
  ExpectShownThenEscLeavesAsFound();
  // The banner stays on the shell's screen, on a line of its own.
  EXPECT_TRUE(WaitUntil([&] { return tmux_.Capture().find(kBanner + "\n") != std::string::npos; })) << tmux_.Capture();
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
  ExpectTerminalState(kSaneTerminal);
  std::ofstream(dir_ + "/go").close();
  ASSERT_TRUE(WaitForFrame()) << tmux_.Capture();
  ExpectShownThenEscLeavesAsFound();
}

// The local modes of the pane's terminal as they are now (0 if it cannot
// be read).
tcflag_t PaneLocalModes(TmuxSession& tmux) {
  const int fd = open(tmux.Query("#{pane_tty}").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios settings{};
  const bool read = fd >= 0 && tcgetattr(fd, &settings) == 0;
  if (fd >= 0) close(fd);
  return read ? settings.c_lflag : 0;
}

TEST_F(RealTerminal, StopThenFgTakesTheTerminalBackInTheProgramsModes) {
  // SIGSTOP cannot be caught: the program is stopped without giving the
  // terminal back. The shell then puts the terminal in canonical, echoing
  // mode and wipes the picture, as another program would, then brings the
  // job back with fg, which continues it.
  const std::string key_log = dir_ + "/keys.log";
  const std::string program_lines = "GURDO_TEST_KEY_LOG=" + key_log + " " + GURDO_PATH +
                                    "\nstty icanon echo\n"
                                    "printf '\\033[H\\033[2J'\n"
                                    "stty -g > stty.stopped\n"
                                    "while [ ! -f go ]; do sleep 0.02; done\n"
                                    "fg";
  if (!Launch(program_lines)) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitForFrame()) << tmux_.Capture();
  tmux_.SendKeys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return tmux_.Capture().find("RPN-calc") != std::string::npos; }))
      << tmux_.Capture();
  const pid_t pid = ProgramPid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGSTOP);
  ASSERT_TRUE(WaitUntil([&] { return !ReadFileText(dir_ + "/stty.stopped").empty(); }))
      << tmux_.Capture();
  const tcflag_t line_modes = ICANON | ECHO;
  ASSERT_EQ(PaneLocalModes(tmux_) & line_modes, line_modes);
  // The shell's clearing reaches tmux in its own time.
  ASSERT_TRUE(WaitUntil([&] { return !FrameShown(); })) << tmux_.Capture();

  std::ofstream(dir_ + "/go").close();
  EXPECT_TRUE(WaitForFrame()) << "drawn anew\n" << tmux_.Capture();
  EXPECT_TRUE(WaitUntil([&] { return (PaneLocalModes(tmux_) & line_modes) == 0; }))
      << "back in the program's modes";
  // A digit reaches the calculator as it is typed, not after Enter.
  tmux_.SendKeys({"7"});
  EXPECT_TRUE(WaitUntil([&] { return ReadFileText(key_log) == "13\n55\n"; })) << ReadFileText(key_log);
  tmux_.SendKeys({"Escape"});
  ASSERT_TRUE(WaitUntil([&] { return tmux_.Capture().find("HIGH:") != std::string::npos; }))
      << tmux_.Capture();
  tmux_.SendKeys({"Escape"});
  EXPECT_EQ(ExitCode(), 1) << tmux_.Capture();
  ExpectTerminalGivenBack();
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
    {"BusAtMenu",            "",                    "",              &kAtMenu,          0,  0,   SIGBUS,  false},
    {"IllAtMenu",            "",                    "",              &kAtMenu,          0,  0,   SIGILL,  false},
    {"TrapAtMenu",           "",                    "",              &kAtMenu,          0,  0,   SIGTRAP, false},
    {"SysAtMenu",            "",                    "",              &kAtMenu,          0,  0,   SIGSYS,  false},
    {"AbrtAtMenu",           "",                    "",              &kAtMenu,          0,  0,   SIGABRT, false},
    // every other signal whose default action ends the process (but SIGXFSZ,
    // which gurdo ignores: a file-size limit is a failed write to it)
    {"Usr1AtMenu",           "",                    "",              &kAtMenu,          0,  0,   SIGUSR1, false},
    {"Usr1InGame",           "",                    "",              &kInGame,          0,  0,   SIGUSR1, false},
    {"Usr1InCalculator",     "",                    "",              &kInCalculator,    0,  0,   SIGUSR1, false},
    {"Usr2AtMenu",           "",                    "",              &kAtMenu,          0,  0,   SIGUSR2, false},
    {"AlrmAtMenu",           "",                    "",              &kAtMenu,          0,  0,   SIGALRM, false},
    {"PipeAtMenu",           "",                    "",              &kAtMenu,          0,  0,   SIGPIPE, false},
    {"VtalrmAtMenu",         "",                    "",              &kAtMenu,          0,  0,   SIGVTALRM, false},
    {"ProfAtMenu",           "",                    "",              &kAtMenu,          0,  0,   SIGPROF, false},
    {"XcpuAtMenu",           "",                    "",              &kAtMenu,          0,  0,   SIGXCPU, false},
    {"StkfltAtMenu",         "",                    "",              &kAtMenu,          0,  0,   SIGSTKFLT, false},
    {"IoAtMenu",             "",                    "",              &kAtMenu,          0,  0,   SIGIO,   false},
    {"PwrAtMenu",            "",                    "",              &kAtMenu,          0,  0,   SIGPWR,  false},
    {"RtMinAtMenu",          "",                    "",              &kAtMenu,          0,  0,   SIGRTMIN, false},
    {"RtMaxInGame",          "",                    "",              &kInGame,          0,  0,   SIGRTMAX, false},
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
  // With the output redirected, the shell's word after the program's end
  // shows that tmux has read all the program sent the terminal.
  const std::string shell_goes_on = "shell goes on";
  if (!Launch(std::string(fault.environment) + " " + GURDO_PATH + " " + fault.redirection,
              redirected ? "echo " + shell_goes_on : "")) {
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
    EXPECT_TRUE(WaitUntil([&] { return Shows(fault.place->shows); })) << tmux_.Capture();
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
    ASSERT_TRUE(WaitUntil([&] { return Shows(shell_goes_on.c_str()); })) << tmux_.Capture();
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
  // until a key without a note: it sounds on until that key comes.
  tmux_.SendKeys({"Down", "Down", "Left", "5"});
  ASSERT_TRUE(WaitUntil([&] { return AnalyseRecording(audio).Length() > 48000 / 5; }))
      << "the note does not sound on until the next key";
  tmux_.SendKeys({"x"});
  tmux_.SendKeys({"Escape"});
  ASSERT_EQ(ExitCode(), 1) << tmux_.Capture();
  const RecordedTone tone = AnalyseRecording(audio);
  ASSERT_GE(tone.first, 0) << "no sound";
  EXPECT_GT(tone.end - tone.first, 48000 / 5) << "the note sounds until the next key";
  EXPECT_NEAR(tone.hz, 1193182.0 / 1522, 1193182.0 / 1522 * 0.005);
}

}  // namespace
