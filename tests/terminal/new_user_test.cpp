// What a new user meets on a real terminal: suspending and resuming, small
// terminals, terminals without cursor movement or an alternate screen,
// 8-bit locales, a crash, the descriptors a started program would inherit,
// the settings file shared or linked, and `make run`. The program runs in tmux, or on a pseudo-terminal of its
// own where every byte it sends matters.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pty_program.h"
#include "support/file_bytes.h"
#include "real_terminal.h"
#include "tmux_session.h"

namespace {

const std::string kShellGoesOn = "shell goes on";

// The row of the first captured line holding text, or -1.
int RowOf(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t row = 0; row < lines.size(); ++row) {
    if (lines[row].find(text) != std::string::npos) return static_cast<int>(row);
  }
  return -1;
}

bool ProcessStopped(pid_t pid) {
  const std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && stat.compare(close + 2, 1, "T") == 0;
}

class NewUser : public RealTerminal {
 protected:
  bool Shows(const std::string& text) { return tmux_.Capture().find(text) != std::string::npos; }
  bool WaitForText(const std::string& text) { return WaitUntil([&] { return Shows(text); }); }
};

// --- suspend and resume ---

struct ResumeCase {
  const char* name;
  bool background_first;  // bg, then fg once it has stopped again
};

class Resume : public NewUser, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(Resume, LeavingComesBackBelowWhatTheShellWroteMeanwhile) {
  const ResumeCase& resume = GetParam();
  const std::string program_lines =
      std::string(GURDO_PATH) +
      "\necho typed while stopped\n"
      "while [ ! -f go ]; do sleep 0.02; done\n" +
      (resume.background_first ? "bg\nwhile [ ! -f go2 ]; do sleep 0.02; done\n" : "") + "fg";
  if (!Launch(program_lines, "echo " + kShellGoesOn)) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitForFrame()) << tmux_.Capture();
  const pid_t pid = ProgramPid();
  tmux_.SendKeys({"C-z"});
  ASSERT_TRUE(WaitForText("typed while stopped")) << tmux_.Capture();
  std::ofstream(dir_ + "/go").close();
  if (resume.background_first) {
    // In the background it stops again as soon as it reaches for the terminal.
    ASSERT_TRUE(WaitUntil([&] { return ProcessStopped(pid); })) << tmux_.Capture();
    std::ofstream(dir_ + "/go2").close();
  }
  ASSERT_TRUE(WaitForFrame()) << tmux_.Capture();
  ExpectShownThenEscLeavesAsFound();
  ASSERT_TRUE(WaitForText(kShellGoesOn)) << tmux_.Capture();
  const std::vector<std::string> lines = tmux_.CaptureLines();
  const int stopped_row = RowOf(lines, "typed while stopped");
  EXPECT_GE(stopped_row, 0) << "overwritten:\n" << tmux_.Capture();
  EXPECT_GT(RowOf(lines, kShellGoesOn), stopped_row) << tmux_.Capture();
  EXPECT_EQ(RowOf(lines, kBanner), 0) << tmux_.Capture();
}

const ResumeCase kResumeCases[] = {{"Foreground", false}, {"BackgroundThenForeground", true}};

void PrintTo(const ResumeCase& resume, std::ostream* out) { *out << resume.name; }

INSTANTIATE_TEST_SUITE_P(Cases, Resume, ::testing::ValuesIn(kResumeCases),
                         [](const ::testing::TestParamInfo<ResumeCase>& row) {
                           return std::string(row.param.name);
                         });

// --- terminal sizes ---

enum class Shown { kFrame, kWindowAlone, kNote };

struct SizeCase {
  int columns;
  int rows;
  Shown shown;
  std::vector<std::string> note;  // for kNote: its lines, each whole
};

const SizeCase kSizeCases[] = {
    // columns rows  shown
    {42, 18, Shown::kFrame, {}},
    {41, 18, Shown::kWindowAlone, {}},
    {42, 17, Shown::kWindowAlone, {}},
    {40, 16, Shown::kWindowAlone, {}},
    {39, 16, Shown::kNote, {"Please enlarge the terminal to 40x16"}},
    {40, 15, Shown::kNote, {"Please enlarge the terminal to 40x16"}},
    {30, 10, Shown::kNote, {"Please enlarge the", "terminal to 40x16"}},
    {17, 10, Shown::kNote, {"40x16 needed"}},
    {17, 1, Shown::kNote, {"40x16 needed"}},
    {80, 25, Shown::kFrame, {}},
};

// Where the title text starts inside the window's first row, in bytes.
int TitleOffset(const std::string& title_row, int left_bytes) {
  const size_t at = title_row.find("Gurdo for LX");
  return at == std::string::npos ? -1 : static_cast<int>(at) - left_bytes;
}

// The picture for one size, checked row by row in the pane; title_offset is
// where the title text starts inside the window's first row.
testing::AssertionResult ShowsForSize(const std::vector<std::string>& lines, const SizeCase& size,
                                      int title_offset) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  if (size.shown == Shown::kNote) {
    int row = -1;
    for (const std::string& note_line : size.note) {
      const int found = RowOf(lines, note_line);
      if (found <= row) return testing::AssertionFailure() << "no whole note line " << note_line;
      row = found;
    }
    if (all.find("HIGH:") != std::string::npos) return testing::AssertionFailure() << "the window shows";
    return testing::AssertionSuccess();
  }
  const bool framed = size.shown == Shown::kFrame;
  if (framed != (all.find("┌") != std::string::npos)) {
    return testing::AssertionFailure() << (framed ? "no frame" : "a frame");
  }
  // Centred: the frame's left line, or the window's first column.
  const int title_row = framed ? (size.rows - 18) / 2 + 1 : (size.rows - 16) / 2;
  const int left = framed ? (size.columns - 42) / 2 : (size.columns - 40) / 2;
  const int left_bytes = left + (framed ? static_cast<int>(std::string("│").size()) : 0);
  if (title_row >= static_cast<int>(lines.size()) ||
      TitleOffset(lines[title_row], left_bytes) != title_offset) {
    return testing::AssertionFailure() << "the title is not where the centred window has it";
  }
  if (all.find("HIGH:") == std::string::npos) return testing::AssertionFailure() << "no menu";
  return testing::AssertionSuccess();
}

TEST_F(NewUser, EachTerminalSizeShowsTheWindowItCanOrSaysWhatIsNeeded) {
  if (!Launch(GURDO_PATH)) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitForFrame()) << tmux_.Capture();
  ExpectTitleBand();
  const int title_offset =
      TitleOffset(tmux_.CaptureLines()[kFrameTop + 1], static_cast<int>(kWindowRowStart.size()));
  ASSERT_GE(title_offset, 0);
  for (const SizeCase& size : kSizeCases) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    tmux_.Resize(size.columns, size.rows);
    testing::AssertionResult shown = testing::AssertionFailure();
    WaitUntil([&] {
      shown = ShowsForSize(tmux_.CaptureLines(), size, title_offset);
      return static_cast<bool>(shown);
    });
    EXPECT_TRUE(shown) << tmux_.Capture();
  }
  tmux_.SendKeys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
}

// --- terminals without an alternate screen ---

class WithoutAlternateScreen : public NewUser, public ::testing::WithParamInterface<const char*> {};

TEST_P(WithoutAlternateScreen, LeavingClearsThePictureAndTheShellGoesOnAtTheTop) {
  const std::string term = GetParam();
  if (!Launch("TERM=" + term + " " + GURDO_PATH, "echo " + kShellGoesOn)) {
    GTEST_SKIP() << skip_reason_;
  }
  ASSERT_TRUE(WaitForText("HIGH:")) << tmux_.Capture();
  EXPECT_EQ(tmux_.Query("#{alternate_on}"), "0");
  tmux_.SendKeys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
  ASSERT_TRUE(WaitForText(kShellGoesOn)) << tmux_.Capture();
  const std::vector<std::string> lines = tmux_.CaptureLines();
  EXPECT_EQ(RowOf(lines, kShellGoesOn), 0) << tmux_.Capture();
  for (const std::string& line : lines) {
    if (line == kShellGoesOn) continue;
    EXPECT_EQ(line.find_first_not_of(' '), std::string::npos) << "left behind: " << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, WithoutAlternateScreen, ::testing::Values("vt100", "linux"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                           return std::string(row.param);
                         });

// --- what reaches the terminal, byte for byte ---

struct RawCase {
  const char* name;
  std::vector<std::string> environment;
  int exit_status;
  const char* contains;  // in the bytes sent
  bool ascii_only;       // no byte above 0x7F
};

const RawCase kRawCases[] = {
    // name                    environment                                  exit  contains                           ASCII
    {"XtermUtf8",              {"TERM=xterm-256color", "LC_ALL=C.UTF-8"},   1,    "\xe2\x94\x8c",                    false},
    {"XtermC",                 {"TERM=xterm-256color", "LC_ALL=C"},         1,    "\x1b(0",                           true},
    {"XtermPosix",             {"TERM=xterm-256color", "LC_ALL=POSIX"},     1,    "\x1b(0",                           true},
    {"LinuxC",                 {"TERM=linux", "LC_ALL=C"},                  1,    "HIGH:",                           true},
    {"Vt100C",                 {"TERM=vt100", "LC_ALL=C"},                  1,    "\x0elqq",                          true},
    // refused before anything is drawn
    {"Dumb",                   {"TERM=dumb", "LC_ALL=C.UTF-8"},             2,    "it cannot move the cursor",       true},
    {"Unknown",                {"TERM=no-such-terminal", "LC_ALL=C.UTF-8"}, 2,    "not in the terminfo database",    true},
};

void PrintTo(const RawCase& raw, std::ostream* out) { *out << raw.name; }

class RawOutput : public NewUser, public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawOutput, SendsWhatTheTerminalAndLocaleCanShow) {
  const RawCase& raw = GetParam();
  std::vector<std::string> environment = raw.environment;
  environment.push_back("SDL_AUDIODRIVER=dummy");
  const bool refused = raw.exit_status == 2;
  const PtyRun run = RunOnPty({GURDO_PATH}, dir_, environment, refused ? "" : "HIGH:",
                              refused ? "" : "\033");
  EXPECT_EQ(run.status, raw.exit_status) << run.output;
  EXPECT_NE(run.output.find(raw.contains), std::string::npos) << run.output;
  if (raw.ascii_only) {
    const auto high = std::find_if(run.output.begin(), run.output.end(),
                                   [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
    EXPECT_EQ(high, run.output.end()) << "a byte above 0x7F at " << (high - run.output.begin());
  }
  if (refused) {
    // The banner and the reason; no control sequence at all.
    EXPECT_NE(run.output.find(kBanner), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\033'), std::string::npos) << run.output;
  } else {
    EXPECT_NE(run.output.find("HIGH:"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RawOutput, ::testing::ValuesIn(kRawCases),
                         [](const ::testing::TestParamInfo<RawCase>& row) {
                           return std::string(row.param.name);
                         });

// --- a crash, and what a started program would inherit ---

TEST_F(NewUser, StackOverflowStillGivesTheTerminalBack) {
  if (!Launch(std::string(GURDO_PROBE_PATH) + " overflow")) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitForText("terminal machine probe")) << tmux_.Capture();
  tmux_.SendKeys({"!"});
  EXPECT_EQ(ExitCode(), 128 + SIGSEGV) << tmux_.Capture();
  ExpectTerminalGivenBack();
}

TEST_F(NewUser, TheTerminalsDescriptorsCloseOnExec) {
  if (!Launch(GURDO_PATH)) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitForFrame()) << tmux_.Capture();
  const pid_t pid = ProgramPid();
  ASSERT_GT(pid, 0);
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  int terminal_descriptors = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fds)) {
    const int fd = std::stoi(entry.path().filename().string());
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (fd <= 2 || (target.rfind("/dev/pts/", 0) != 0 && target != "/dev/tty")) continue;
    ++terminal_descriptors;
    const std::string info = ReadFileText("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
    const size_t flags_at = info.find("flags:");
    ASSERT_NE(flags_at, std::string::npos);
    const unsigned long flags = std::stoul(info.substr(flags_at + 6), nullptr, 8);
    EXPECT_NE(flags & O_CLOEXEC, 0u) << "descriptor " << fd << " on " << target;
  }
  EXPECT_GT(terminal_descriptors, 0);
  tmux_.SendKeys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
}

// --- the settings file ---

struct SettingsCase {
  const char* name;
  const char* record_path;  // where the record ends up, from the folder
  bool linked;              // gurdo.cfg is a link to record_path
  bool higher_score_meanwhile;  // another copy writes one while the menu shows
  int32_t expected_high_score;
};

const SettingsCase kSettingsCases[] = {
    // name                      record at         linked  meanwhile  high score
    {"AnotherCopysHigherScore",  "gurdo.cfg",      false,  true,      1860},
    {"LinkToAFolderOfOnesOwn",   "mine/gurdo.cfg", true,   false,     0},
    {"LinkAndAnotherCopy",       "mine/gurdo.cfg", true,   true,      1860},
};

void PrintTo(const SettingsCase& settings, std::ostream* out) { *out << settings.name; }

class SettingsFile : public NewUser, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFile, TheMenusChoicesAreSavedWithoutLosingAHighScore) {
  const SettingsCase& settings = GetParam();
  const std::string record = dir_ + "/" + settings.record_path;
  if (settings.linked) {
    std::filesystem::create_directory(dir_ + "/mine");
    std::filesystem::create_symlink(settings.record_path, dir_ + "/gurdo.cfg");
    std::ofstream(record).close();  // no file is ever made through a link
  }
  if (!Launch(GURDO_PATH)) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitForText("HIGH:")) << tmux_.Capture();
  // The first run made the file, empty, and reads it no more until the
  // next menu.
  ASSERT_TRUE(std::filesystem::exists(record));
  if (settings.higher_score_meanwhile) {
    const std::string other = RecordBytes(2, 1, 1, 1860);
    std::fstream(record, std::ios::in | std::ios::out | std::ios::binary).write(other.data(), 8);
  }
  tmux_.SendKeys({"Enter"});  // saves the choices, opens the calculator
  ASSERT_TRUE(WaitForText("RPN-calc")) << tmux_.Capture();
  EXPECT_EQ(ReadFileText(record), RecordBytes(0, 0, 0, settings.expected_high_score));
  EXPECT_EQ(std::filesystem::is_symlink(dir_ + "/gurdo.cfg"), settings.linked);
  tmux_.SendKeys({"Escape"});
  ASSERT_TRUE(WaitForText("HIGH:")) << tmux_.Capture();
  tmux_.SendKeys({"Escape"});
  EXPECT_EQ(ExitCode(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFile, ::testing::ValuesIn(kSettingsCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& row) {
                           return std::string(row.param.name);
                         });

// --- make run ---

TEST_F(NewUser, MakeRunWithNothingToBuildIsQuietAndCtrlCEndsItQuietly) {
  // As typed in a shell: not as a make below the one that may run the tests.
  const std::string as_typed = "env -u MAKELEVEL -u MAKEFLAGS -u MFLAGS ";
  // Whatever an edit left to build (a manual page) is built first.
  ASSERT_EQ(RunCommand({"sh", "-c", as_typed + "cmake --build " + GURDO_BUILD_DIR}), 0);
  const std::string make_run = as_typed + "make -f " + GURDO_SOURCE_DIR + "/Makefile BUILD_DIR=" +
                               GURDO_BUILD_DIR + " run";
  if (!Launch(make_run, "echo " + kShellGoesOn)) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitUntil([&] { return FrameShown(); }, 60000)) << tmux_.Capture();
  tmux_.SendKeys({"C-c"});
  ASSERT_TRUE(WaitForText(kShellGoesOn)) << tmux_.Capture();
  EXPECT_EQ(ExitCode(), 128 + SIGINT);
  // Only the banner is left on the shell's screen.
  for (const std::string& line : tmux_.CaptureLines()) {
    if (line.empty() || line == kBanner || line == kShellGoesOn) continue;
    ADD_FAILURE() << "make run printed: " << line;
  }
}

}  // namespace
