// What stands at a recording's name, as recordings are passed from one
// person to another: never written through a link, never emptied by a run
// refused before it starts, never the settings file; and a disk that fills
// up leaves a recording whole up to its last step, said once the terminal
// is given back, with exit status 3.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace {

// Every name under folder, with what it is: a file's bytes, a link's target.
std::string Snapshot(const std::string& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(entry.path(), error);
    if (std::filesystem::is_symlink(status)) {
      entries.push_back(name + " -> " + std::filesystem::read_symlink(entry.path(), error).string());
    } else if (std::filesystem::is_regular_file(status)) {
      entries.push_back(name + ": " + ReadFileText(entry.path().string()));
    } else {
      entries.push_back(name + " (" + std::to_string(static_cast<int>(status.type())) + ")");
    }
  }
  std::sort(entries.begin(), entries.end());
  std::string text;
  for (const std::string& entry : entries) text += entry + "\n";
  return text;
}

class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gurdo-recording-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top_ = pattern;
    dir_ = top_ + "/play";
    std::filesystem::create_directory(dir_);
  }
  void TearDown() override {
    tmux_.Stop();
    std::filesystem::remove_all(top_);
  }

  std::string top_;  // the test's own files
  std::string dir_;  // where the program runs
  TmuxSession tmux_;
  std::string skip_reason_;
};

// --- refused before anything starts, without a terminal ---

struct RefusalCase {
  const char* name;
  const char* prepare;      // shell commands run in the folder first
  const char* environment;  // before the program, for env
  const char* arguments;
  const char* error;        // standard error, exactly
};

const RefusalCase kRefusals[] = {
    {"LinkToAFile", "echo secret > victim; ln -s victim rec.txt", "", "--record rec.txt",
     "gurdo: cannot write the recording rec.txt: it is a symbolic link\n"},
    {"LinkToNothing", "ln -s victim rec.txt", "", "--record rec.txt",
     "gurdo: cannot write the recording rec.txt: it is a symbolic link\n"},
    {"Pipe", "mkfifo rec.txt", "", "--record rec.txt",
     "gurdo: cannot write the recording rec.txt: it is not a regular file\n"},
    {"NoTerminal", "echo data > rec.txt", "", "--record rec.txt",
     "gurdo: needs a terminal to play in (/dev/tty)\n"},
    {"NoDisplay", "echo data > rec.txt", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
     "--window --record rec.txt",
     "gurdo: cannot open a window (no display: neither DISPLAY nor WAYLAND_DISPLAY leads to one)\n"},
    {"SettingsFileNotThere", "", "", "--record gurdo.cfg",
     "gurdo: cannot write the recording gurdo.cfg: it is the settings file\n"},
    {"SettingsFile", "printf 12345678 > gurdo.cfg", "", "--record gurdo.cfg",
     "gurdo: cannot write the recording gurdo.cfg: it is the settings file\n"},
    {"SettingsFileOtherwiseNamed", "mkdir sub; printf 12345678 > gurdo.cfg", "",
     "--record sub/../gurdo.cfg",
     "gurdo: cannot write the recording sub/../gurdo.cfg: it is the settings file\n"},
    {"SettingsFileHardLink", "printf 12345678 > gurdo.cfg; ln gurdo.cfg rec.txt", "",
     "--record rec.txt", "gurdo: cannot write the recording rec.txt: it is the settings file\n"},
    {"DataFolderSettingsFile", "mkdir -p data/gurdo; printf 12345678 > data/gurdo/gurdo.cfg",
     "XDG_DATA_HOME=$PWD/data", "--data-home --record data/gurdo/gurdo.cfg",
     "gurdo: cannot write the recording data/gurdo/gurdo.cfg: it is the settings file\n"},
    {"DataFolderSettingsFileNotThere", "", "XDG_DATA_HOME=$PWD/data",
     "--data-home --record data/gurdo/gurdo.cfg",
     "gurdo: cannot write the recording data/gurdo/gurdo.cfg: it is the settings file\n"},
};

void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }

class RefusedRecording : public ScratchFolder, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedRecording, LeavesEverythingAsItWas) {
  const RefusalCase& row = GetParam();
  ASSERT_EQ(RunCommand({"sh", "-c", "cd " + dir_ + " && true; " + row.prepare}), 0);
  const std::string before = Snapshot(dir_);
  const int status = RunCommand(
      {"setsid", "sh", "-c",
       "cd " + dir_ + " && SDL_AUDIODRIVER=dummy env " + row.environment + " timeout 20 " +
           GURDO_PATH + " " + row.arguments + " 2> " + top_ + "/err.txt < /dev/null"});
  EXPECT_EQ(status, 2);
  EXPECT_EQ(ReadFileText(top_ + "/err.txt"), row.error);
  EXPECT_EQ(Snapshot(dir_), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedRecording, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& row) {
                           return std::string(row.param.name);
                         });

// --- in a terminal ---

class RecordingInTerminal : public ScratchFolder {
 protected:
  // Runs program_line in the pane from the folder; the shell notes the
  // exit status outside it.
  bool Launch(const std::string& program_line) {
    std::ofstream script(top_ + "/run.sh");
    script << "cd " << dir_ << "\n"
           << "export LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy\n"
           << program_line << "\n"
           << "echo $? > " << top_ << "/exit.code\n"
           << "exec sleep 60\n";
    script.close();
    return tmux_.Start("sh " + top_ + "/run.sh", skip_reason_);
  }

  // The pane's text, lines that wrapped joined again.
  std::string Screen() { return tmux_.Tmux({"capture-pane", "-p", "-J", "-t", "main"}); }
  bool Shows(const std::string& text) { return Screen().find(text) != std::string::npos; }

  int ExitCode() {
    const std::string path = top_ + "/exit.code";
    if (!WaitUntil([&] { return !ReadFileText(path).empty(); })) return -1;
    return std::stoi(ReadFileText(path));
  }

  // gurdo-sim's status on a recording, in a folder of its own.
  int SimStatus(const std::string& recording) {
    std::filesystem::create_directory(top_ + "/sim");
    std::string output;
    return RunCommand({"sh", "-c", "cd " + top_ + "/sim && " + GURDO_SIM_PATH + " " + recording},
                      &output);
  }
};

TEST_F(RecordingInTerminal, ATerminalItCannotDriveLeavesTheFileAsItWas) {
  std::ofstream(dir_ + "/rec.txt") << "data\n";
  const std::string before = Snapshot(dir_);
  if (!Launch("TERM=dumb " + std::string(GURDO_PATH) + " --record rec.txt")) {
    GTEST_SKIP() << skip_reason_;
  }
  EXPECT_EQ(ExitCode(), 2) << tmux_.Capture();
  // Said before the end, but tmux reads it in its own time.
  EXPECT_TRUE(WaitUntil([&] { return Shows("cannot drive this terminal"); })) << tmux_.Capture();
  EXPECT_EQ(Snapshot(dir_), before);
}

TEST_F(RecordingInTerminal, AFileIsReplacedAtTheFirstStepKeepingItsPermissions) {
  std::ofstream(dir_ + "/rec.txt") << "data\n";
  ASSERT_EQ(chmod((dir_ + "/rec.txt").c_str(), 0640), 0);
  if (!Launch(std::string(GURDO_PATH) + " --record rec.txt")) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitUntil([&] { return Shows("HIGH:"); })) << tmux_.Capture();
  EXPECT_TRUE(WaitUntil([&] { return ReadFileText(dir_ + "/rec.txt").rfind("# gurdo", 0) == 0; }));
  tmux_.SendKeys({"Right", "Escape"});
  EXPECT_EQ(ExitCode(), 1) << tmux_.Capture();
  struct stat status;
  ASSERT_EQ(stat((dir_ + "/rec.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"gurdo.cfg", "rec.txt"}));
  EXPECT_NE(ReadFileText(dir_ + "/rec.txt").find("\ntype {right}\n"), std::string::npos);
  EXPECT_EQ(SimStatus(dir_ + "/rec.txt"), 0);
}

// A disk that fills up, as a limit on the size of the files the program
// writes (ulimit -f, in blocks of 512 bytes): no room at all, or room that
// runs out in the middle of a line; the limit's signal ignored by the
// shell that started it, or left to the program.
struct FullDiskCase {
  const char* name;
  int blocks;
  bool signal_ignored;
  const char* said;
};

const FullDiskCase kFullDisks[] = {
    {"NoRoom", 0, true, "gurdo: cannot write the recording rec.txt: File too large (nothing was recorded)"},
    {"RoomRunsOut", 1, true,
     "gurdo: the recording rec.txt could not be written whole (File too large): it ends at the "
     "last step written"},
    {"NoRoomSignalLeftToTheProgram", 0, false,
     "gurdo: cannot write the recording rec.txt: File too large (nothing was recorded)"},
    {"RoomRunsOutSignalLeftToTheProgram", 1, false,
     "gurdo: the recording rec.txt could not be written whole (File too large): it ends at the "
     "last step written"},
};

void PrintTo(const FullDiskCase& row, std::ostream* out) { *out << row.name; }

class FullDisk : public RecordingInTerminal, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDisk, LeavesAWholeRecordingAndSaysSoOnceTheTerminalIsBack) {
  const FullDiskCase& row = GetParam();
  std::ofstream(dir_ + "/rec.txt") << "data\n";
  const std::string trap = row.signal_ignored ? "trap '' XFSZ; " : "";
  if (!Launch("(" + trap + "ulimit -f " + std::to_string(row.blocks) + "; exec " + GURDO_PATH +
              " --record rec.txt)")) {
    GTEST_SKIP() << skip_reason_;
  }
  ASSERT_TRUE(WaitUntil([&] { return Shows("HIGH:"); })) << tmux_.Capture();
  // Enough keys for more than 512 bytes of lines.
  for (int batch = 0; batch < 5; ++batch) {
    tmux_.SendKeys(std::vector<std::string>(10, "Right"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  tmux_.SendKeys({"Escape"});
  EXPECT_EQ(ExitCode(), 3) << tmux_.Capture();
  // Said after the screen was given back: on the shell's screen, once.
  std::string screen;
  WaitUntil([&] { return (screen = Screen()).find(row.said) != std::string::npos; });
  const size_t said = screen.find(row.said);
  EXPECT_NE(said, std::string::npos) << screen;
  EXPECT_EQ(screen.find(row.said, said + 1), std::string::npos) << screen;
  const std::string recording = ReadFileText(dir_ + "/rec.txt");
  if (row.blocks == 0) {
    EXPECT_EQ(recording, "data\n");
  } else {
    EXPECT_LE(recording.size(), 512u);
    EXPECT_EQ(recording.rfind("# gurdo recording", 0), 0u) << recording;
    EXPECT_NE(recording.find("\ntype {right}\n"), std::string::npos) << recording;
    EXPECT_EQ(recording.back(), '\n') << recording;
    EXPECT_EQ(SimStatus(dir_ + "/rec.txt"), 0) << recording;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDisk, ::testing::ValuesIn(kFullDisks),
                         [](const ::testing::TestParamInfo<FullDiskCase>& row) {
                           return std::string(row.param.name);
                         });

// A real full file system: a tmpfs of one page, mounted in a mount
// namespace of the program's own, that a file of the user's already fills.
TEST_F(RecordingInTerminal, AFullFileSystemKeepsTheOldRecordingAndSaysSo) {
  if (RunCommand({"unshare", "-m", "true"}) != 0) GTEST_SKIP() << "no private mount namespace here";
  std::filesystem::create_directory(dir_ + "/disk");
  std::ofstream(top_ + "/inner.sh")
      << "mount --make-rprivate / && mount -t tmpfs -o size=4k tmpfs disk || exit 99\n"
      << "echo data > disk/rec.txt\n"
      << "cat /dev/zero > disk/fill 2> /dev/null\n"
      << GURDO_PATH << " --record disk/rec.txt\n"
      << "code=$?\n"
      << "cp disk/rec.txt " << top_ << "/kept.txt\n"
      << "exit $code\n";
  if (!Launch("unshare -m sh " + top_ + "/inner.sh")) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(WaitUntil([&] { return Shows("HIGH:") || !ReadFileText(top_ + "/exit.code").empty(); }))
      << tmux_.Capture();
  if (ReadFileText(top_ + "/exit.code") == "99\n") GTEST_SKIP() << "cannot mount a tmpfs here";
  tmux_.SendKeys({"Right", "Escape"});
  EXPECT_EQ(ExitCode(), 3) << tmux_.Capture();
  EXPECT_TRUE(WaitUntil([&] {
    return Shows("gurdo: cannot write the recording disk/rec.txt: No space left on device (nothing was recorded)");
  })) << tmux_.Capture();
  EXPECT_EQ(ReadFileText(top_ + "/kept.txt"), "data\n");
}

}  // namespace
