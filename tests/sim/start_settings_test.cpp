// The settings a recording starts from: its `settings` line written by the
// recorder, read and placed as gurdo-sim and a replay read it, and gurdo-sim
// on a script with the line playing on that record in any folder, whatever
// gurdo.cfg the folder holds, leaving that file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pc/clock/clock_text.h"
#include "pc/recording/script_player.h"
#include "pc/recording/script_recorder.h"
#include "pc/text/settings_text.h"
#include "support/file_bytes.h"
#include "support/run_sim.h"
#include "support/temp_dir.h"

namespace {

// Each case is checked both ways: the bytes must give the text and the text must give the bytes
// back. The byte strings are built with an explicit length, because a constructor that stops at
// the first zero byte would cut `01 00 00 ...` down to one byte.
TEST(StartSettingsText, WritesTheBytesInHexOrNoneAndReadsExactlyThatBack) {
  const struct {
    std::optional<std::string> bytes;
    const char* text;
  } cases[] = {
      {std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8), "0100000000000000"},
      {std::string("\xFF\xA0\x3C", 3),                     "FFA03C"},
      {std::nullopt,                                       "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartSettingsText(c.bytes), c.text);
    // This starts as a value that no case expects, so the "none" case passes only if the parser
    // clears it. A fresh optional would already be empty and prove nothing.
    std::optional<std::string> back = "untouched";
    ASSERT_TRUE(ParseStartSettingsText(c.text, back)) << c.text;
    EXPECT_EQ(back, c.bytes) << c.text;
  }
  std::optional<std::string> bytes;
  EXPECT_EQ(StartSettingsText(std::string()), "none");  // the program takes an empty file as none
  // Lower-case digits are read too, although the writer gives only upper case.
  ASSERT_TRUE(ParseStartSettingsText("ffa03c", bytes));
  EXPECT_EQ(bytes, std::string("\xFF\xA0\x3C", 3));
  // Whole bytes are required, so an odd number of digits fails, and 18 digits make nine bytes, one
  // over the limit of eight. A prefix, a space on either side or another spelling of `none` is
  // refused as well.
  for (const char* text : {"", "0", "012", "010203040506070809", "0x01", "GG", "None", " 01", "01 "}) {
    EXPECT_FALSE(ParseStartSettingsText(text, bytes)) << text;
  }
}

struct PlaceCase {
  const char* script;
  int line;           // 0: read whole
  // The message alone. The gurdo-sim check below puts `gurdo-sim: line N: ` before it, and it
  // stays empty when the script is read whole.
  const char* error;
};

// gurdo-sim and a replay take the line at the same place and refuse it
// with the same words elsewhere.
TEST(SettingsLine, StandsFirstOrRightAfterClockInGurdoSimAndAReplayAlike) {
  ScopedTempDir dir;
  const PlaceCase cases[] = {
      {"clock 10:00:00.00\nsettings 0100000000000000\nwait 1\n",   0, ""},
      {"# a recording\n\nsettings none\nwait 1\n",                  0, ""},
      {"clock 10:00:00.00\n# note\nsettings 01\nscreen\n",          0, ""},
      {"wait 1\nsettings none\n",                                   2, "settings is only allowed first or right after clock"},
      {"clock 10:00:00.00\nscreen\nsettings none\n",                3, "settings is only allowed first or right after clock"},
      {"settings none\nsettings none\n",                            2, "settings is only allowed first or right after clock"},
      {"settings none\nclock 10:00:00.00\n",                        2, "clock is only allowed as the first command"},
      {"settings 010\n",                                            1, "settings needs 1 to 8 bytes in hex, or none"},
      {"settings 010203040506070809\n",                             1, "settings needs 1 to 8 bytes in hex, or none"},
      {"clock 10:00:00.00\nsettings\n",                             2, "settings needs 1 to 8 bytes in hex, or none"},
  };
  for (const PlaceCase& c : cases) {
    std::istringstream in(c.script);
    Recording recording;
    // A successful read must set this to 0, since that is what the table expects of it. Starting
    // from -1 shows that the reader really wrote it.
    int line = -1;
    std::string error;
    EXPECT_EQ(ReadRecording(in, recording, line, error), c.line == 0) << c.script;
    EXPECT_EQ(line, c.line) << c.script;
    if (c.line != 0) {
      EXPECT_EQ(error, c.error) << c.script;
    }

    const SimRun run = RunScript(c.script);
    EXPECT_EQ(run.status, c.line == 0 ? 0 : 2) << c.script;
    EXPECT_EQ(run.err, c.line == 0 ? "" : "gurdo-sim: line " + std::to_string(c.line) + ": " + c.error + "\n")
        << c.script;
  }
}

// `named` tells apart two cases that both leave `bytes` empty: a script that says `settings none`
// and a script with no `settings` line at all.
TEST(SettingsLine, AReplayReadsTheSettingsItNames) {
  const struct {
    const char* script;
    bool named;
    std::optional<std::string> bytes;
  } cases[] = {
      {"clock 10:00:00.00\nsettings 0300000000000000\nwait 1\n", true, std::string("\x03\0\0\0\0\0\0\0", 8)},
      {"settings none\nwait 1\n",                                true, std::nullopt},
      {"clock 10:00:00.00\nwait 1\n",                            false, std::nullopt},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.script);
    Recording recording;
    StartSettings settings;
    // The reader has to overwrite this even for the script that names no settings, so leftovers
    // from an earlier use of the same object cannot pass for settings.
    settings.bytes = "untouched";
    int line = -1;
    std::string error;
    ASSERT_TRUE(ReadRecording(in, recording, settings, line, error)) << error;
    EXPECT_EQ(settings.named, c.named) << c.script;
    EXPECT_EQ(settings.bytes, c.bytes) << c.script;
    // `clock` and `settings` are not steps: of each script only `wait 1` is counted.
    EXPECT_EQ(recording.steps.size(), 1u) << c.script;
  }
}

// A run ahead of which the opening lines are read: a fault there is still
// told only when the run reaches it, after what the program printed first.
TEST(SettingsLine, AFaultInTheOpeningLinesIsToldWhereItWasBefore) {
  ScopedTempDir dir;
  const SimRun run = RunScript("clock 10:00:00.00\nbogus\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "stdout: Gurdo for LX ver 1.02 - Linux edition\n");
  EXPECT_EQ(run.err, "gurdo-sim: line 2: unknown command 'bogus'\n");
}

std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ScriptRecorder, NamesTheStartingSettingsAfterTheClockLine) {
  ScopedTempDir dir;
  const uint32_t start = TicksForTimeOfDay(TimeOfDay{9, 30, 0, 0});
  // The recorder is handed a tick count, not a time of day, so the time it can write is the first
  // one inside that tick. That need not be the exact 9:30:00.00 the tick was made from, so the
  // expected text is worked out from the tick too.
  const std::string clock = "clock " + ClockText(FirstTimeOfDayInTick(start));
  // `set` false means SetStartSettings is not called, which must leave the line out. Calling it
  // with no bytes is another case and must write `settings none`.
  const struct {
    const char* name;
    bool set;
    std::optional<std::string> bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"record", true, RecordBytes(2, 1, 0, 300),
       {"# gurdo recording: replay it with gurdo --replay FILE or gurdo-sim FILE", clock,
        "settings " + StartSettingsText(RecordBytes(2, 1, 0, 300)), "wait 1"}},
      {"no file", true, std::nullopt,
       {"# gurdo recording: replay it with gurdo --replay FILE or gurdo-sim FILE", clock,
        "settings none", "wait 1"}},
      // The relay's log of a room names none.
      {"not told", false, std::nullopt,
       {"# gurdo recording: replay it with gurdo --replay FILE or gurdo-sim FILE", clock,
        "wait 1"}},
  };
  for (const auto& c : cases) {
    const std::string path = std::string(c.name) + ".txt";
    ScriptRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(path, error)) << error;
    if (c.set) recorder.SetStartSettings(c.bytes);
    recorder.Begin(start);
    recorder.NextTick();
    // The recorder is still open here, so this also requires that the header and the finished tick
    // have reached the file by now, without waiting for the recorder to be closed or destroyed.
    EXPECT_EQ(FileLines(path), c.lines) << c.name;

    // Reading the file back with the replay's own reader ties the two ends together: what the
    // recorder writes must be accepted in that place and give the same bytes.
    std::ifstream in(path);
    Recording recording;
    StartSettings settings;
    int line = 0;
    ASSERT_TRUE(ReadRecording(in, recording, settings, line, error)) << error;
    EXPECT_EQ(settings.named, c.set) << c.name;
    EXPECT_EQ(settings.bytes, c.bytes) << c.name;
  }
}

// --- gurdo-sim in folders with other settings files ---

// The menu on the recorded settings, with the high score they hold, then a
// one-player game: {right} moves on from their player count, so any other
// count gives another game.
const std::string kRecorded = RecordBytes(0, 0, 1, 4321);
// Kept apart from the opening lines so that the script with `settings` and the one without it play
// exactly the same keys and waits. The doubled backslashes put `\r` and `\e` into the script as
// two characters each, for the script reader to decode.
const std::string kGame =
    "screen\n"
    "type {right}\n"
    "type \\r\n"
    "wait 60\n"
    "type q\n"
    "wait 30\n"
    "type \\e\n"
    "wait 5\n"
    "screen\n"
    "attrs\n"
    "sound\n";
// This has to stay below kRecorded and kGame: constants in one file are initialised in the order
// they are defined, and this one is built from both.
const std::string kScript =
    "clock 10:57:26.05\nsettings " + StartSettingsText(kRecorded) + "\nwait 11\n" + kGame;

class GurdoSimOnItsSettings : public ::testing::Test {
 protected:
  // The runtime folder has to exist before the first run, as Run points XDG_RUNTIME_DIR at it. The
  // temporary stream closes at the end of its statement, so the script is complete on disk before
  // gurdo-sim opens it.
  void SetUp() override {
    std::filesystem::create_directory(runtime_);
    std::ofstream(script_) << kScript;
  }

  // gurdo-sim's output for the script, run in `folder`; `input` gives it on
  // standard input rather than by name.
  std::string Run(const std::string& folder, const std::string& script, bool input = false) {
    // The `cd` happens in the shell that popen starts, so the test's own current folder does not
    // move. `script` must be an absolute path, because it is looked up after the `cd`, also when
    // it is redirected. Standard error is joined to the output, so any message makes a comparison
    // with the recorded run fail.
    const std::string command = "cd " + folder + " && XDG_RUNTIME_DIR=" + runtime_.string() + " " +
                                GURDO_SIM_PATH + (input ? " < " : " ") + script + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // The pipe is read to its end before pclose, which waits for the program and gives its status.
    // This is an EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0) << out;
    return out;
  }

  // The run as it was recorded: the script without its settings line, in a
  // folder whose gurdo.cfg holds the recorded bytes.
  std::string RecordedRun() {
    std::filesystem::create_directory("recorded");
    WriteFileBytes("recorded/gurdo.cfg", kRecorded);
    std::ofstream("plain.txt") << "clock 10:57:26.05\nwait 11\n" << kGame;
    return Run("recorded", (dir_.path() / "plain.txt").string());
  }

  // Must be declared before the two paths below, since members are initialised in order and both
  // read it.
  ScopedTempDir dir_;
  const std::filesystem::path runtime_ = dir_.path() / "runtime";
  const std::string script_ = (dir_.path() / "game.txt").string();
};

TEST_F(GurdoSimOnItsSettings, PlaysTheRecordedGameWhateverTheFolderHoldsAndLeavesItAsItWas) {
  const std::string recorded = RecordedRun();
  // These two checks guard the reference itself. If the recorded run had missed its settings, the
  // runs below could miss them in the same way and still compare equal.
  ASSERT_NE(recorded.find("HIGH:  4321"), std::string::npos) << recorded;
  ASSERT_NE(recorded.find("key:"), std::string::npos) << recorded;
  const struct {
    const char* name;
    // Called with the new folder as the current one, so each maker uses the plain name gurdo.cfg.
    void (*make)();
  } folders[] = {
      {"empty", [] {}},
      {"same", [] { WriteFileBytes("gurdo.cfg", kRecorded); }},
      {"other", [] { WriteFileBytes("gurdo.cfg", RecordBytes(3, 1, 0, 99999)); }},
      {"short", [] { WriteFileBytes("gurdo.cfg", std::string("\x02\x01", 2)); }},
      {"directory", [] { std::filesystem::create_directory("gurdo.cfg"); }},
  };
  for (const auto& folder : folders) {
    const std::filesystem::path place = dir_.path() / folder.name;
    std::filesystem::create_directory(place);
    std::filesystem::current_path(place);
    folder.make();
    struct stat before {};
    // lstat looks at the entry itself and does not follow a link. In "empty" there is nothing to
    // find, and in "directory" there is an entry but no bytes to read, so existence and plain file
    // are kept as separate answers.
    const bool exists = lstat("gurdo.cfg", &before) == 0;
    const bool plain = exists && S_ISREG(before.st_mode);
    const std::string bytes = plain ? ReadFileBytes("gurdo.cfg") : "";
    std::filesystem::current_path(dir_.path());

    EXPECT_EQ(Run(place.string(), script_), recorded) << folder.name;
    EXPECT_EQ(Run(place.string(), script_, true), recorded) << folder.name << ", on standard input";

    std::filesystem::current_path(place);
    struct stat after {};
    // In the empty folder this means that neither run may have created a gurdo.cfg.
    ASSERT_EQ(lstat("gurdo.cfg", &after) == 0, exists) << folder.name;
    if (plain) {
      EXPECT_EQ(ReadFileBytes("gurdo.cfg"), bytes) << folder.name;
    }
    if (exists) {
      // The mode includes the file type, so the directory must still be a directory. The
      // modification times catch a rewrite with equal bytes, which the comparison above cannot
      // see; "same" is the folder where that could happen.
      EXPECT_EQ(after.st_mode, before.st_mode) << folder.name;
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << folder.name;
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << folder.name;
    }
    std::filesystem::current_path(dir_.path());
  }
  // Checked after eleven runs that shared this folder: the recorded one and two for each of the
  // five folders.
  EXPECT_TRUE(std::filesystem::is_empty(runtime_)) << "a run's own settings were left behind";
}

// If a run saved its settings into the folder, or picked up what the run before it left, a later
// round would start from something else and its output would differ.
TEST_F(GurdoSimOnItsSettings, ThreeRunsInOneFolderPlayTheSameGame) {
  const std::string recorded = RecordedRun();
  std::filesystem::create_directory("here");
  WriteFileBytes("here/gurdo.cfg", RecordBytes(1, 0, 0, 10));
  for (int run = 1; run <= 3; ++run) {
    EXPECT_EQ(Run((dir_.path() / "here").string(), script_), recorded) << "run " << run;
  }
  EXPECT_EQ(ReadFileBytes("here/gurdo.cfg"), RecordBytes(1, 0, 0, 10));
}

// Without the line gurdo-sim is as it always was: the folder's file is
// read and written.
TEST_F(GurdoSimOnItsSettings, AScriptWithoutTheLineReadsAndWritesTheFoldersFile) {
  std::filesystem::create_directory("here");
  WriteFileBytes("here/gurdo.cfg", RecordBytes(1, 0, 0, 10));
  std::ofstream("plain.txt") << "wait 11\ntype {right}\ntype \\r\nwait 5\n";
  // The output is not needed; Run itself checks that the status is 0. What matters is the file
  // afterwards, where {right} has moved the first value from 1 to 2 and the others are unchanged.
  Run((dir_.path() / "here").string(), (dir_.path() / "plain.txt").string());
  EXPECT_EQ(ReadFileBytes("here/gurdo.cfg"), RecordBytes(2, 0, 0, 10));
}

}  // namespace
