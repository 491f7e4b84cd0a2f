// Recorded games in a real pseudo-terminal (tmux): a game played with
// --record replays in gurdo-sim to the very screen and speaker calls the
// terminal had, a recording played with --replay does the same in the
// terminal, and the command line's answers and refusals.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/text/settings_text.h"
#include "support/file_bytes.h"
#include "tmux_session.h"

namespace {

// The 40x16 window inside its frame, centred in 80x25: the frame's top line
// is row 3, so the window's rows are 4 to 19.
constexpr int kFirstWindowRow = 4;

// A text cut into its characters (UTF-8 sequences).
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> characters;
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    characters.push_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What gurdo-sim printed for a script's last `screen`, `attrs` and
// `sound`: 16 rows of 40 characters, 16 of 40 letters, the speaker calls.
struct SimEnd {
  std::vector<std::vector<std::string>> screen;
  std::vector<std::string> attrs;
  std::string sound;
};

SimEnd ReadSimEnd(const std::string& output) {
  SimEnd end;
  const std::vector<std::string> lines = Lines(output);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("screen @", 0) == 0) {
      end.screen.clear();
      for (size_t row = 1; row <= 16 && i + row < lines.size(); ++row) {
        end.screen.push_back(Characters(lines[i + row]));
      }
    } else if (lines[i].rfind("attrs @", 0) == 0) {
      end.attrs.assign(lines.begin() + static_cast<long>(i) + 1,
                       lines.begin() + static_cast<long>(std::min(i + 17, lines.size())));
    } else if (lines[i].rfind("sound @", 0) == 0) {
      end.sound.clear();
      for (size_t j = i + 1; j < lines.size() && lines[j].find(' ') != std::string::npos &&
                             std::isdigit(static_cast<unsigned char>(lines[j][0]));
           ++j) {
        end.sound += lines[j] + "\n";
      }
    }
  }
  return end;
}

class RecordedGames : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gurdo-recording-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }

  void TearDown() override {
    tmux_.Stop();
    std::filesystem::remove_all(dir_);
  }

  // Runs gurdo with these arguments in the pane, silent but with its
  // speaker calls logged, in a UTF-8 locale whatever the caller's (the
  // screens are compared with gurdo-sim's line characters); the shell notes
  // the exit status.
  // `environment`: more variables for gurdo, as NAME=VALUE words.
  bool Launch(const std::string& arguments, const std::string& environment = "") {
    std::ofstream script(dir_ + "/run.sh");
    script << "set -m\n"
           << "trap 'true' INT\n"
           << "cd " << dir_ << "\n"
           << "LC_ALL=C.UTF-8 GURDO_TEST_SPEAKER_LOG=speaker.log SDL_AUDIODRIVER=dummy " << environment << " "
           << GURDO_PATH << " "
           << arguments << "\n"
           << "echo $? > exit.code\n"
           << "exec sleep 60\n";
    script.close();
    return tmux_.Start("sh " + dir_ + "/run.sh", skip_reason_);
  }

  bool Shows(const std::string& text) { return tmux_.Capture().find(text) != std::string::npos; }

  // A key once a replay is over ends it (keys while it plays are passed
  // over): one every little while until the run has ended, with its code.
  int EndReplay() {
    const std::string path = dir_ + "/exit.code";
    WaitUntil([&] {
      tmux_.SendKeys({"x"});
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return !ReadFileText(path).empty();
    });
    return ExitCode();
  }

  int ExitCode() {
    const std::string path = dir_ + "/exit.code";
    if (!WaitUntil([&] { return !ReadFileText(path).empty(); })) return -1;
    return std::stoi(ReadFileText(path));
  }

  // The window's 16 rows as the terminal shows them, cut into characters.
  std::vector<std::vector<std::string>> TerminalWindow() {
    const std::vector<std::string> lines = tmux_.CaptureLines();
    std::vector<std::vector<std::string>> window;
    for (int row = kFirstWindowRow; row < kFirstWindowRow + 16; ++row) {
      std::vector<std::string> cells =
          row < static_cast<int>(lines.size()) ? Characters(lines[row]) : std::vector<std::string>{};
      // 19 columns of margin and the frame's left line, then the window.
      if (cells.size() >= 60) {
        cells = std::vector<std::string>(cells.begin() + 20, cells.begin() + 60);
      }
      window.push_back(cells);
    }
    return window;
  }

  // gurdo-sim's run of a script with the dumps added at its end.
  SimEnd RunInSim(const std::string& script_path) {
    const std::string with_dumps = dir_ + "/with-dumps.txt";
    std::ofstream(with_dumps) << ReadFileText(script_path) << "screen\nattrs\nsound\n";
    std::filesystem::create_directory(dir_ + "/sim");
    std::string output;
    const int status = RunCommand(
        {"sh", "-c", "cd " + dir_ + "/sim && " + GURDO_SIM_PATH + " " + with_dumps}, &output);
    EXPECT_EQ(status, 0) << output;
    return ReadSimEnd(output);
  }

  // The cell as gurdo-sim has it; a blinking cell may be in its off phase.
  static bool CellShown(const SimEnd& sim, const std::vector<std::vector<std::string>>& terminal,
                        size_t row, size_t column) {
    const bool blinks = sim.attrs[row][column] == 'b' || sim.attrs[row][column] == 'B';
    const std::string& shown = terminal[row][column];
    return shown == sim.screen[row][column] || (blinks && shown == " ");
  }

  static bool SameScreen(const SimEnd& sim, const std::vector<std::vector<std::string>>& terminal) {
    if (sim.screen.size() != 16 || sim.attrs.size() != 16 || terminal.size() != 16) return false;
    for (size_t row = 0; row < 16; ++row) {
      if (terminal[row].size() != 40) return false;
      for (size_t column = 0; column < 40; ++column) {
        if (!CellShown(sim, terminal, row, column)) return false;
      }
    }
    return true;
  }

  // Every cell as gurdo-sim has it.
  void ExpectSameScreen(const SimEnd& sim, const std::vector<std::vector<std::string>>& terminal) {
    ASSERT_EQ(sim.screen.size(), 16u);
    ASSERT_EQ(sim.attrs.size(), 16u);
    ASSERT_EQ(terminal.size(), 16u);
    for (size_t row = 0; row < 16; ++row) {
      ASSERT_EQ(terminal[row].size(), 40u) << "row " << row << "\n" << tmux_.Capture();
      for (size_t column = 0; column < 40; ++column) {
        EXPECT_TRUE(CellShown(sim, terminal, row, column))
            << "row " << row + 1 << " column " << column + 1 << ": " << terminal[row][column]
            << " shown, " << sim.screen[row][column] << " in gurdo-sim\n" << tmux_.Capture();
      }
    }
  }

  // gurdo-sim's end for the recording as far as it has been written, up to
  // and with its first line that starts `upto`, and `ticks_after` more.
  SimEnd SimSoFar(const std::string& upto, int ticks_after) {
    const std::string so_far = ReadFileText(dir_ + "/game.txt");
    const size_t at = so_far.find("\n" + upto);
    if (at == std::string::npos) return {};
    std::ofstream(dir_ + "/so-far.txt") << so_far.substr(0, so_far.find('\n', at + 1) + 1) << "wait " << ticks_after
                                        << "\n";
    return RunInSim(dir_ + "/so-far.txt");
  }

  std::string dir_;
  std::string skip_reason_;
  TmuxSession tmux_;
};

TEST_F(RecordedGames, AGameRecordedInTheTerminalReplaysInGurdoSimToTheVeryScreenAndSound) {
  if (!Launch("--record game.txt")) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitUntil([&] { return Shows("HIGH:"); })) << tmux_.Capture();
  // One player, sound on, start.
  tmux_.SendKeys({"Right", "Down", "Down", "Left", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return Shows("key:"); })) << tmux_.Capture();
  // Aim and fire over a few seconds, keys coming at any moment of a tick.
  for (const char* key : {"q", "o", "u", "p", "a", "k", "q", "s", "l", "o"}) {
    tmux_.SendKeys({key});
    std::this_thread::sleep_for(std::chrono::milliseconds(230));
  }
  // A life lost: its buzz, to its end (ESC during the buzz would only cut
  // it short), then the quit prompt.
  const std::string speaker_log = dir_ + "/speaker.log";
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::string calls = ReadFileText(speaker_log);
        const size_t buzz = calls.find(" tone 1522\n");
        return buzz != std::string::npos && calls.find(" off\n", buzz) != std::string::npos;
      }))
      << tmux_.Capture();
  tmux_.SendKeys({"Escape"});
  ASSERT_TRUE(WaitUntil([&] { return Shows("Really Quit?(Y/N)"); })) << tmux_.Capture();
  // The question drawn and its sound made: the terminal and its speaker
  // calls are gurdo-sim's a little after the recording's ESC (nothing
  // changes after that until a key).
  WaitUntil([&] {
    const SimEnd sim = SimSoFar("type \\e\n", 10);
    return SameScreen(sim, TerminalWindow()) && ReadFileText(speaker_log) == sim.sound;
  });
  const std::vector<std::vector<std::string>> terminal = TerminalWindow();
  const std::string terminal_sound = ReadFileText(speaker_log);
  // Ctrl-C ends the game; the recording is whole up to that moment.
  tmux_.SendKeys({"C-c"});
  EXPECT_EQ(ExitCode(), 130) << tmux_.Capture();

  const std::string recording = ReadFileText(dir_ + "/game.txt");
  EXPECT_EQ(recording.rfind("# gurdo recording", 0), 0u) << recording;
  EXPECT_NE(recording.find("\nclock "), std::string::npos) << recording;
  EXPECT_NE(recording.find("\ntype {right}\n"), std::string::npos) << recording;
  EXPECT_NE(recording.find("\ntype \\e\n"), std::string::npos) << recording;
  const SimEnd sim = RunInSim(dir_ + "/game.txt");
  ExpectSameScreen(sim, terminal);
  EXPECT_EQ(sim.sound, terminal_sound);
}

// A game recorded with --record in a pseudo-terminal: one player, sound
// on, ten shots, a life lost, ESC for the quit prompt, then Ctrl-C.
constexpr const char* kRecordedGame =
    "clock 10:57:26.05\n"
    "wait 11\n"
    "type {right}\n"
    "type {down}\n"
    "type {down}\n"
    "type {left}\n"
    "type \\r\n"
    "wait 95\n"
    "type q\n"
    "wait 4\n"
    "type o\n"
    "wait 3\n"
    "type u\n"
    "wait 4\n"
    "type p\n"
    "wait 4\n"
    "type a\n"
    "wait 4\n"
    "type k\n"
    "wait 3\n"
    "type q\n"
    "wait 4\n"
    "type s\n"
    "wait 4\n"
    "type l\n"
    "wait 4\n"
    "type o\n"
    "wait 140\n"
    "type \\e\n"
    "wait 9\n";

TEST_F(RecordedGames, AReplayInTheTerminalShowsWhatGurdoSimShowsIgnoringTheKeyboard) {
  std::ofstream(dir_ + "/game.txt") << kRecordedGame;
  if (!Launch("--replay game.txt")) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitUntil([&] { return Shows("HIGH:"); })) << tmux_.Capture();
  // Keys typed while it plays change nothing.
  tmux_.SendKeys({"Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  tmux_.SendKeys({"y", "Up", "Escape"});
  ASSERT_TRUE(WaitUntil([&] { return Shows("Really Quit?(Y/N)"); })) << tmux_.Capture();
  // The recording's last 9 ticks, and a little more: its last screen stays.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const SimEnd sim = RunInSim(dir_ + "/game.txt");
  // However late a busy machine plays them.
  WaitUntil([&] {
    return SameScreen(sim, TerminalWindow()) && ReadFileText(dir_ + "/speaker.log") == sim.sound;
  });
  ExpectSameScreen(sim, TerminalWindow());
  EXPECT_EQ(sim.sound, ReadFileText(dir_ + "/speaker.log"));
  EXPECT_EQ(ReadFileText(dir_ + "/exit.code"), "") << "the replay ended before a key";
  // A key at the end leaves.
  tmux_.SendKeys({"x"});
  EXPECT_EQ(ExitCode(), 0) << tmux_.Capture();
}

TEST_F(RecordedGames, CtrlCEndsAReplayAndGivesTheTerminalBack) {
  std::ofstream(dir_ + "/game.txt") << kRecordedGame;
  if (!Launch("--replay game.txt")) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitUntil([&] { return Shows("HIGH:"); })) << tmux_.Capture();
  tmux_.SendKeys({"C-c"});
  EXPECT_EQ(ExitCode(), 130) << tmux_.Capture();
  // tmux reads the program's last bytes in its own time.
  std::string state;
  EXPECT_TRUE(WaitUntil([&] { return (state = tmux_.Query("#{alternate_on} #{cursor_flag}")) == "0 1"; })) << state;
}

// --- the settings a recording starts from ---

// A settings file's bytes and time stamp, to see that a run left it alone.
struct FileState {
  std::string bytes;
  timespec modified{};
};

FileState StateOf(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return {ReadFileText(path), status.st_mtim};
}

void ExpectUnchanged(const FileState& before, const std::string& path) {
  const FileState after = StateOf(path);
  EXPECT_EQ(after.bytes, before.bytes) << path;
  EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec) << path;
  EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec) << path;
}

TEST_F(RecordedGames, ARecordingNamesTheSettingsItStartedFromAndReplaysOnThemInAnotherFolder) {
  const std::string started_from = RecordBytes(0, 0, 1, 4321);
  WriteFileBytes(dir_ + "/gurdo.cfg", started_from);
  if (!Launch("--record game.txt")) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitUntil([&] { return Shows("HIGH:  4321"); })) << tmux_.Capture();
  tmux_.SendKeys({"Right", "Down"});
  // Both keys taken and drawn: the terminal shows gurdo-sim's screen a
  // little after the recording's last key.
  WaitUntil([&] { return SameScreen(SimSoFar("type {down}\n", 10), TerminalWindow()); });
  const std::vector<std::vector<std::string>> terminal = TerminalWindow();
  tmux_.SendKeys({"C-c"});
  EXPECT_EQ(ExitCode(), 130) << tmux_.Capture();

  const std::string recording = ReadFileText(dir_ + "/game.txt");
  const size_t clock = recording.find("\nclock ");
  ASSERT_NE(clock, std::string::npos) << recording;
  EXPECT_EQ(recording.find("\nsettings " + StartSettingsText(started_from) + "\n"),
            recording.find('\n', clock + 1))
      << recording;
  // gurdo-sim's folder holds other settings.
  std::filesystem::create_directory(dir_ + "/sim");
  WriteFileBytes(dir_ + "/sim/gurdo.cfg", RecordBytes(3, 1, 0, 99999));
  const FileState other = StateOf(dir_ + "/sim/gurdo.cfg");
  ExpectSameScreen(RunInSim(dir_ + "/game.txt"), terminal);
  ExpectUnchanged(other, dir_ + "/sim/gurdo.cfg");
}

// One player, sound on, started from no settings file, and a few ticks of
// the game.
constexpr const char* kRecordedStart =
    "clock 10:57:26.05\n"
    "settings none\n"
    "wait 11\n"
    "type {right}\n"
    "type {down}\n"
    "type {down}\n"
    "type {left}\n"
    "type \\r\n"
    "wait 40\n";

TEST_F(RecordedGames, AReplayPlaysTheSameGameEachTimeAndLeavesTheFoldersFileAsItWas) {
  std::ofstream(dir_ + "/game.txt") << kRecordedStart;
  const SimEnd sim = RunInSim(dir_ + "/game.txt");
  WriteFileBytes(dir_ + "/gurdo.cfg", RecordBytes(3, 1, 0, 99999));
  const FileState other = StateOf(dir_ + "/gurdo.cfg");
  const std::string runtime = dir_ + "/runtime";
  std::filesystem::create_directory(runtime);
  for (int replay = 1; replay <= 3; ++replay) {
    std::filesystem::remove(dir_ + "/exit.code");
    if (!Launch("--replay game.txt", "XDG_RUNTIME_DIR=" + runtime)) GTEST_SKIP() << skip_reason_;
    WaitUntil([&] { return SameScreen(sim, TerminalWindow()); });
    ExpectSameScreen(sim, TerminalWindow());
    EXPECT_EQ(EndReplay(), 0) << "replay " << replay << "\n" << tmux_.Capture();
    tmux_.Stop();
    ExpectUnchanged(other, dir_ + "/gurdo.cfg");
    EXPECT_TRUE(std::filesystem::is_empty(runtime)) << "replay " << replay << " left its settings behind";
  }
}

// A recording from before the settings line: the folder's file is its
// start, read but never written, and none is made where there is none.
TEST_F(RecordedGames, AReplayThatNamesNoSettingsReadsTheFoldersFileAndNeverWritesIt) {
  std::ofstream(dir_ + "/game.txt") << "clock 10:57:26.05\nwait 11\ntype \\r\nwait 20\n";
  WriteFileBytes(dir_ + "/gurdo.cfg", RecordBytes(1, 0, 1, 4321));
  const FileState file = StateOf(dir_ + "/gurdo.cfg");
  if (!Launch("--replay game.txt")) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitUntil([&] { return Shows("HIGH:  4321"); })) << tmux_.Capture();
  ASSERT_TRUE(WaitUntil([&] { return Shows("key:"); })) << tmux_.Capture();  // the game began
  EXPECT_EQ(EndReplay(), 0) << tmux_.Capture();
  tmux_.Stop();
  ExpectUnchanged(file, dir_ + "/gurdo.cfg");

  std::filesystem::remove(dir_ + "/gurdo.cfg");
  std::filesystem::remove(dir_ + "/exit.code");
  if (!Launch("--replay game.txt")) GTEST_SKIP() << skip_reason_;
  // No settings: the menu's first choice, the calculator.
  ASSERT_TRUE(WaitUntil([&] { return Shows("ESC to Quit"); })) << tmux_.Capture();
  EXPECT_EQ(EndReplay(), 0) << tmux_.Capture();
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/gurdo.cfg"));
}

// --- the command line, without a terminal ---

struct OptionCase {
  const char* name;
  const char* arguments;
  int status;
  const char* out;  // standard output holds this
  const char* err;  // standard error is exactly this
};

const OptionCase kOptionCases[] = {
    {"Help",            "--help",                    0, "  --record FILE    play as usual", ""},
    {"Version",         "--version",                 0, "gurdo 1.02\nGurdo for Linux ", ""},
    {"BadOption",       "--sound",                   2, "",
     "gurdo: unknown option '--sound' (gurdo --help lists the options)\n"},
    {"MissingFile",     "--record",                  2, "",
     "gurdo: option '--record' needs a FILE (gurdo --help lists the options)\n"},
    {"UnwritableFile",  "--record no-such-dir/g.txt", 2, "",
     "gurdo: cannot write the recording no-such-dir/g.txt: No such file or directory\n"},
    {"MissingRecording", "--replay nothing.txt",     2, "",
     "gurdo: cannot read the recording nothing.txt: No such file or directory\n"},
    {"MalformedRecording", "--replay bad.txt",       2, "",
     "gurdo: bad.txt: line 3: unknown key {jump}\n"},
    {"ClockNotFirst",   "--replay late-clock.txt",   2, "",
     "gurdo: late-clock.txt: line 2: clock is only allowed as the first command\n"},
    {"LookWithoutWindow", "--look green",            2, "",
     "gurdo: --look: the look is the window's; add --window\n"},
    {"WindowRecordedUnwritable", "--window --record no-such-dir/g.txt", 2, "",
     "gurdo: cannot write the recording no-such-dir/g.txt: No such file or directory\n"},
    {"WindowMalformedRecording", "--window --replay bad.txt", 2, "",
     "gurdo: bad.txt: line 3: unknown key {jump}\n"},
    {"WindowUnknownLookFirst", "--window --look purple --replay bad.txt", 2, "",
     "gurdo: no look named \"purple\" (the looks: grey, green, amber, lcd)\n"},
};

void PrintTo(const OptionCase& row, std::ostream* out) { *out << row.name; }

class GurdoOptions : public ::testing::TestWithParam<OptionCase> {};

// Each answer or refusal comes before anything else: with no terminal at
// all, none of them says that a terminal is needed.
TEST_P(GurdoOptions, AnswerOrRefuseBeforeLookingForATerminal) {
  const OptionCase& row = GetParam();
  char pattern[] = "/tmp/gurdo-options-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::ofstream(dir + "/bad.txt") << "clock 10:00:00.00\nwait 5\ntype {jump}\n";
  std::ofstream(dir + "/late-clock.txt") << "wait 5\nclock 10:00:00.00\n";
  std::string output;
  const int status = RunCommand(
      {"setsid", "sh", "-c",
       "cd " + dir + " && " + GURDO_PATH + " " + row.arguments + " 2> err.txt < /dev/null"},
      &output);
  EXPECT_EQ(status, row.status);
  EXPECT_NE(output.find(row.out), std::string::npos) << output;
  if (row.status != 0) {
    EXPECT_EQ(output, "");
  }
  EXPECT_EQ(ReadFileText(dir + "/err.txt"), row.err);
  EXPECT_FALSE(std::filesystem::exists(dir + "/gurdo.cfg")) << "the program ran";
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, GurdoOptions, ::testing::ValuesIn(kOptionCases),
                         [](const ::testing::TestParamInfo<OptionCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
