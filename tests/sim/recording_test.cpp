// Recordings as gurdo-sim scripts: key bytes written as `type` text and read
// back unchanged, the clock line naming the very tick, a recording complete
// after every step, malformed recordings refused at their line; the file
// taken only at the first step and only where it is a plain file, and a
// disk that fills up leaving it whole up to its last step.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/recording/script_player.h"
#include "pc/recording/script_recorder.h"
#include "pc/sim/sim_script.h"
#include "pc/text/key_text.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

// The bytes a `type` line with this text puts into the keyboard buffer.
std::string TypedBytes(const std::string& text) {
  // The text goes through the same line parser that reads a script, so a round trip checks writer
  // and reader against each other. A failed parse is reported with EXPECT, since a gtest ASSERT
  // cannot be used in a function that returns a value; the caller's comparison then runs on
  // whatever key_bytes holds.
  SimCommand command;
  std::string error;
  EXPECT_TRUE(ParseSimCommand("type " + text, command, error)) << text << ": " << error;
  return command.key_bytes;
}

// Pairs are tried as well as single bytes because a zero byte and the byte after it can together
// become one key name, as "\0H" becomes {up}, so text for one byte may depend on its neighbour.
// ASSERT stops at the first mismatch instead of reporting up to 65536 of them.
TEST(KeyText, EveryByteAndEveryPairComesBackUnchanged) {
  for (int first = 0; first < 256; ++first) {
    // Built by count and character, so that byte 0 makes a string of length one and not an empty
    // one.
    const std::string one(1, static_cast<char>(first));
    ASSERT_EQ(TypedBytes(KeyText(one)), one) << KeyText(one);
    for (int second = 0; second < 256; ++second) {
      const std::string two = one + static_cast<char>(second);
      ASSERT_EQ(TypedBytes(KeyText(two)), two) << KeyText(two);
    }
  }
}

// Keys that start with a zero byte are given with an explicit length, because a plain literal
// would end at that zero. The "{" row comes out as hex since a bare brace opens a key name in a
// `type` line, while "}" and "#" stand as they are.
TEST(KeyText, WritesKeysTheWayAPersonWouldTypeThem) {
  const std::pair<std::string, std::string> cases[] = {
      // key bytes                  text
      {"q",                         "q"},
      {std::string("\0H", 2),       "{up}"},
      {std::string("\0D", 2),       "{f10}"},
      {std::string("\0S", 2),       "{del}"},
      {"\x1B",                      "\\e"},
      {"\r",                        "\\r"},
      {"\b",                        "\\b"},
      {" ",                         "\\s"},
      {"\\",                        "\\\\"},
      {"{",                         "\\x7B"},
      {"}#",                        "}#"},
      {std::string("\0\x01", 2),    "\\x00\\x01"},  // no key has scan code 1
      {std::string("\0", 1),        "\\x00"},
      {"\x82",                      "\\x82"},       // e acute in code page 437
      {"\x7F",                      "\\x7F"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(KeyText(bytes), text);
}

// Rounding is the risk here: a tick lasts about 5.5 hundredths, so a time rounded down to a
// hundredth would fall into the tick before. Each tick of the day is turned into a time and back.
TEST(ClockLine, NamesATimeOfDayThatGivesBackTheVeryTickAllDayLong) {
  for (uint32_t ticks = 0; ticks < kTicksPerDay; ++ticks) {
    const TimeOfDay time = FirstTimeOfDayInTick(ticks);
    ASSERT_EQ(TicksForTimeOfDay(time), ticks)
        << int{time.hours} << ":" << int{time.minutes} << ":" << int{time.seconds} << "."
        << int{time.hundredths};
  }
  // The day's last tick must still be named within 23:59:59 and not roll over to 24:00:00.
  const TimeOfDay last = FirstTimeOfDayInTick(kTicksPerDay - 1);
  EXPECT_EQ(last.hours, 23);
  EXPECT_EQ(last.minutes, 59);
  EXPECT_EQ(last.seconds, 59);
}

TEST(ClockLine, IsTheEarliestHundredthInTheTick) {
  // Tick 5 runs from 0.2746 s to 0.3295 s: 00:00:00.28 is its first hundredth.
  const TimeOfDay time = FirstTimeOfDayInTick(5);
  EXPECT_EQ(time.seconds, 0);
  EXPECT_EQ(time.hundredths, 28);
  // One hundredth earlier, 0.27 s, still lies before the edge at 0.2746 s and so belongs to tick
  // 4.
  EXPECT_EQ(TicksForTimeOfDay(TimeOfDay{0, 0, 0, 27}), 4u);
}

// --- reading a recording back ---

struct StepText {
  // A step in a form that can be compared and printed. The tick count means something for
  // kNextTick alone and is 0 for the other kinds.
  IdleStep::Kind kind;
  uint64_t ticks;
  std::string keys;
};

std::vector<StepText> StepsOf(const Recording& recording) {
  std::vector<StepText> steps;
  for (const IdleStep& step : recording.steps) {
    // The count is dropped for other kinds, so that a value left in that field cannot make two
    // equal steps differ.
    steps.push_back({step.kind, step.kind == IdleStep::kNextTick ? step.ticks : 0, step.keys});
  }
  return steps;
}

// Vector comparison and gtest find this operator and PrintTo by argument-dependent lookup, so both
// have to stay in the namespace of StepText.
bool operator==(const StepText& a, const StepText& b) {
  return a.kind == b.kind && a.ticks == b.ticks && a.keys == b.keys;
}

void PrintTo(const StepText& step, std::ostream* out) {
  *out << "{" << step.kind << " " << step.ticks << " '" << step.keys << "'}";
}

TEST(ReadRecording, TakesEachCommandAsTheStepGurdoSimTakesForIt) {
  // The comment and the blank line give no step, the clock line sets start_count and may end in a
  // carriage return, and `screen`, `wait 0` and `sound` together leave a single kNothing step. The
  // `type` line gives one step of three bytes: two for {right} and one for \r.
  std::istringstream script(
      "# a comment, then a blank line\n"
      "\n"
      "clock 20:15:42.37\r\n"
      "wait 18\n"
      "type {right}\\r\n"
      "screen\n"
      "wait 0\n"
      "sound\n"
      "type q\n"
      "wait 3\n");
  Recording recording;
  int line = -1;
  std::string error;
  ASSERT_TRUE(ReadRecording(script, recording, line, error)) << line << ": " << error;
  EXPECT_EQ(recording.start_count, TicksForTimeOfDay(TimeOfDay{20, 15, 42, 37}));
  const std::vector<StepText> expected = {
      {IdleStep::kNextTick, 18, ""},
      {IdleStep::kKeys, 0, std::string("\0M\r", 3)},
      {IdleStep::kNothing, 0, ""},
      {IdleStep::kKeys, 0, "q"},
      {IdleStep::kNextTick, 3, ""},
  };
  EXPECT_EQ(StepsOf(recording), expected);
}

TEST(ReadRecording, WithoutAClockStartsAtNoonAsGurdoSimDoes) {
  std::istringstream script("wait 2\n");
  Recording recording;
  int line = 0;
  std::string error;
  ASSERT_TRUE(ReadRecording(script, recording, line, error));
  EXPECT_EQ(recording.start_count, TicksForTimeOfDay(TimeOfDay{12, 0, 0, 0}));
}

struct MalformedCase {
  const char* script;
  int line;
  const char* error;
};

TEST(ReadRecording, RefusesAMalformedLineWithItsNumber) {
  const MalformedCase cases[] = {
      {"clock 10:00:00.00\nwait 5\nbogus\n",       3, "unknown command 'bogus'"},
      {"wait 5\nclock 10:00:00.00\n",              2, "clock is only allowed as the first command"},
      {"clock 25:00:00.00\n",                      1, "clock needs a time HH:MM:SS.CC"},
      {"wait\n",                                   1, "wait needs a number of ticks"},
      {"wait -1\n",                                1, "wait needs a number of ticks"},
      {"# fine\ntype {nokey}\n",                   2, "unknown key {nokey}"},
      {"type a\\\n",                               1, "'\\' at the end of the line"},
      {"type \\x4\n",                              1, "'\\x' needs two hex digits"},
      {"screen now\n",                             1, "screen takes no argument"},
  };
  for (const MalformedCase& row : cases) {
    std::istringstream script(row.script);
    Recording recording;
    int line = 0;
    std::string error;
    EXPECT_FALSE(ReadRecording(script, recording, line, error)) << row.script;
    EXPECT_EQ(line, row.line) << row.script;
    EXPECT_EQ(error, row.error) << row.script;
  }
}

// --- writing one ---

Recording ReadBack(const std::string& path) {
  // The file is opened afresh by name, so this sees what a replay started at this moment would
  // see, even while a recorder still has the recording open.
  std::ifstream file(path);
  Recording recording;
  int line = 0;
  std::string error;
  EXPECT_TRUE(ReadRecording(file, recording, line, error)) << "line " << line << ": " << error;
  return recording;
}

// Each step is followed by a read of the file with the recorder still open, so a step held back in
// a buffer would fail the test at once.
TEST(ScriptRecorder, LeavesAWholeScriptOfEveryStepSoFarAfterEachStep) {
  ScopedTempDir dir;
  ScriptRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open("game.txt", error)) << error;
  // The tick that holds 09:30:00.00 has 09:29:59.97 as its first hundredth; three ticks on, about
  // 0.165 s, the first is 09:30:00.13, the time in the clock line below.
  const uint32_t start = TicksForTimeOfDay(TimeOfDay{9, 30, 0, 0}) + 3;
  recorder.Begin(start);

  // Steps as taken: a tick is 't', anything else a key.
  const std::vector<std::string> taken = {"t", "t", "q", std::string("\0H", 2), "o",
                                          "t", "t", "t", "t", "t", "t", "t", "t", "t", "t", "\x1B", "t"};
  std::vector<StepText> expected;
  for (const std::string& step : taken) {
    if (step == "t") {
      recorder.NextTick();
      // Ticks in a row are one `wait` whose number grows, so the last expected step is raised
      // instead of a new one added. The run of ten ticks takes the number from 9 to 10, where the
      // line also gets longer.
      if (!expected.empty() && expected.back().kind == IdleStep::kNextTick) {
        ++expected.back().ticks;
      } else {
        expected.push_back({IdleStep::kNextTick, 1, ""});
      }
    } else {
      recorder.Keys(step);
      expected.push_back({IdleStep::kKeys, 0, step});
    }
    const Recording recording = ReadBack("game.txt");
    EXPECT_EQ(recording.start_count, start);
    ASSERT_EQ(StepsOf(recording), expected) << ReadFileBytes("game.txt");
  }
  EXPECT_EQ(ReadFileBytes("game.txt"),
            "# gurdo recording: replay it with gurdo --replay FILE or gurdo-sim FILE\n"
            "clock 09:30:00.13\n"
            "wait 2\n"
            "type q\n"
            "type {up}\n"
            "type o\n"
            "wait 10\n"
            "type \\e\n"
            "wait 1\n");
}

TEST(ScriptRecorder, AFileThatCannotBeWrittenIsRefusedWithTheReason) {
  ScopedTempDir dir;
  ScriptRecorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.Open("no-such-folder/game.txt", error));
  EXPECT_EQ(error, "No such file or directory");
  // The same recorder is tried again, so a refused Open must not spoil the next one.
  EXPECT_FALSE(recorder.Open(".", error));
  EXPECT_EQ(error, "Is a directory");
}

// --- the place of the recording, and a disk that fills up ---

std::vector<std::string> NamesHere() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order; sorting lets two listings be compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ScriptRecorder, RefusesANameThatIsNotAPlainFileAndLeavesItAlone) {
  struct Case {
    const char* name;
    void (*make)();
    const char* error;
  };
  const Case cases[] = {
      {"link to a file", [] { WriteFileBytes("victim", "secret\n"); symlink("victim", "game.txt"); },
       "it is a symbolic link"},
      {"link to nothing", [] { symlink("victim", "game.txt"); }, "it is a symbolic link"},
      {"pipe", [] { mkfifo("game.txt", 0644); }, "it is not a regular file"},
      {"directory", [] { std::filesystem::create_directory("game.txt"); }, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder must come first: `make` and all names below are relative to the current
    // directory.
    ScopedTempDir dir;
    c.make();
    const std::vector<std::string> names = NamesHere();
    ScriptRecorder recorder;
    std::string error;
    // The pipe has no reader, and a plain blocking open for writing would wait for one, so such an
    // open would hang the test here.
    EXPECT_FALSE(recorder.Open("game.txt", error));
    EXPECT_EQ(error, c.error);
    // Besides keeping the old entry, a refusal may leave no new file behind; for the dangling link
    // this also shows that its target was not created.
    EXPECT_EQ(NamesHere(), names);
    if (std::filesystem::exists("victim")) {
      EXPECT_EQ(ReadFileBytes("victim"), "secret\n");
    }
  }
}

// A run that ends before its first step (no terminal, no display) leaves
// the file as it was; the first step puts the recording in its place, a new
// file with the old one's permissions, and nothing else is left beside it.
TEST(ScriptRecorder, TouchesTheFileOnlyAtTheFirstStep) {
  ScopedTempDir dir;
  WriteFileBytes("game.txt", "data\n");
  ASSERT_EQ(chmod("game.txt", 0640), 0);
  {
    ScriptRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open("game.txt", error)) << error;
    recorder.Begin(TicksForTimeOfDay(TimeOfDay{9, 30, 0, 0}));
    EXPECT_EQ(ReadFileBytes("game.txt"), "data\n");
    EXPECT_EQ(NamesHere(), std::vector<std::string>{"game.txt"});
    // With nothing lost, End hands back the exit code it was given.
    EXPECT_EQ(recorder.End(1), 1);
  }
  EXPECT_EQ(ReadFileBytes("game.txt"), "data\n");

  ScriptRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open("game.txt", error)) << error;
  recorder.Begin(TicksForTimeOfDay(TimeOfDay{9, 30, 0, 0}));
  recorder.NextTick();
  EXPECT_EQ(ReadFileBytes("game.txt"),
            "# gurdo recording: replay it with gurdo --replay FILE or gurdo-sim FILE\n"
            "clock 09:29:59.97\n"
            "wait 1\n");
  struct stat status;
  ASSERT_EQ(stat("game.txt", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(NamesHere(), std::vector<std::string>{"game.txt"});
  EXPECT_EQ(recorder.End(1), 1);
}

// What the recorder says on standard error, caught in a file.
class StderrCatcher {
 public:
  // The file is made in the current directory, so a ScopedTempDir must already be in place and
  // must outlive the catcher, whose destructor reads the file again.
  StderrCatcher() : saved_(dup(STDERR_FILENO)) {
    const int fd = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~StderrCatcher() { Release(); }
  // Puts standard error back and returns what was caught. The descriptor is restored once only:
  // saved_ becomes -1, so the destructor's later call just reads the file.
  std::string Release() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
    return ReadFileBytes("stderr.txt");
  }

 private:
  int saved_;
};

// A disk that fills up, as a limit on the size of the files this process
// writes: a write that crosses it stops part way, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // The signal's default action would end the process; with it ignored, the write fails with
    // EFBIG, the "File too large" in the messages below.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered, because an unprivileged process could not raise a lowered
    // hard limit again.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit is lifted before the signal gets its default action back, so no write can meet
    // both.
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_DFL);
  }

 private:
  rlimit saved_{};
};

TEST(ScriptRecorder, AFullDiskLeavesAWholeRecordingUpToItsLastStepAndIsSaidOnceAtTheEnd) {
  struct Case {
    rlim_t room_bytes;
    // Whether the recording got far enough to take the place of the old game.txt.
    bool placed;
  };
  // Room for none of it; for the header and some lines, cut in the
  // middle of a `type` line; cut in the middle of the growing `wait`.
  const Case cases[] = {{40, false}, {130, true}, {138, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room_bytes);
    ScopedTempDir dir;
    WriteFileBytes("game.txt", "data\n");
    ScriptRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open("game.txt", error)) << error;
    std::string said;
    int code = 0;
    int again = 0;
    {
      // The limit holds for every file the process writes, so it is confined to this block and
      // gone before standard error is caught in a file.
      const FileSizeLimit limit(c.room_bytes);
      recorder.Begin(TicksForTimeOfDay(TimeOfDay{9, 30, 0, 0}));
      // All thirty steps would need 230 bytes, so the recorder is still given steps well after its
      // room has run out.
      for (int step = 0; step < 30; ++step) {
        if (step % 3 == 2) {
          recorder.Keys("q");
        } else {
          recorder.NextTick();
        }
      }
    }
    StderrCatcher catcher;
    code = recorder.End(1);
    // A second End must return the same code and stay silent; `said` is compared whole, so a
    // repeated message would fail the test.
    again = recorder.End(1);
    said = catcher.Release();
    EXPECT_EQ(code, kRecordingLostExitCode);
    EXPECT_EQ(again, kRecordingLostExitCode);
    EXPECT_EQ(NamesHere(), (std::vector<std::string>{"game.txt", "stderr.txt"}));
    const std::string written = ReadFileBytes("game.txt");
    if (!c.placed) {
      EXPECT_EQ(written, "data\n");
      EXPECT_EQ(said, "gurdo: cannot write the recording game.txt: File too large (nothing was recorded)\n");
      continue;
    }
    EXPECT_EQ(said, "gurdo: the recording game.txt could not be written whole (File too large): "
                    "it ends at the last step written\n");
    EXPECT_LE(written.size(), c.room_bytes);
    ASSERT_FALSE(written.empty());
    // A line cut part way must not stay in the file: `typ` or `wait` without its number would make
    // the reader refuse the recording.
    EXPECT_EQ(written.back(), '\n') << written;
    // Every line whole: the recording reads back, and its steps are the
    // first ones taken.
    const Recording recording = ReadBack("game.txt");
    const std::vector<StepText> all_steps = {
        {IdleStep::kNextTick, 2, ""}, {IdleStep::kKeys, 0, "q"}, {IdleStep::kNextTick, 2, ""},
        {IdleStep::kKeys, 0, "q"},    {IdleStep::kNextTick, 2, ""}, {IdleStep::kKeys, 0, "q"}};
    const std::vector<StepText> steps = StepsOf(recording);
    // The two bounds guard the comparison below: the range up to end() - 1 is valid and not empty,
    // and it cannot run past all_steps.
    ASSERT_GE(steps.size(), 2u) << written;
    ASSERT_LE(steps.size(), all_steps.size()) << written;
    // The last step read is left out, since it may be a `wait` that stopped at 1 before its second
    // tick was written.
    EXPECT_TRUE(std::equal(steps.begin(), steps.end() - 1, all_steps.begin())) << written;
  }
}

TEST(SameFileOrPlace, SeesOneFileOrPlaceUnderEveryName) {
  ScopedTempDir dir;
  std::filesystem::create_directory("sub");
  WriteFileBytes("gurdo.cfg", "12345678");
  WriteFileBytes("other", "x");
  ASSERT_EQ(link("gurdo.cfg", "hard"), 0);
  ASSERT_EQ(symlink("gurdo.cfg", "soft"), 0);
  // The target is never created, so this link can only be matched by the place it points to.
  ASSERT_EQ(symlink("sub/new.cfg", "dangling"), 0);
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {"gurdo.cfg",          "gurdo.cfg",            true},
      {"./gurdo.cfg",        "gurdo.cfg",            true},
      {"sub/../gurdo.cfg",   "gurdo.cfg",            true},
      {here + "/gurdo.cfg",  "gurdo.cfg",            true},
      {"hard",               "gurdo.cfg",            true},
      {"soft",               "gurdo.cfg",            true},
      {"other",              "gurdo.cfg",            false},
      {"sub/new.cfg",        "sub/./new.cfg",        true},   // neither there yet
      {"sub/new.cfg",        "dangling",             true},
      {"sub/new.cfg",        "gurdo.cfg",            false},
      {"sub/gurdo.cfg",      "gurdo.cfg",            false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameFileOrPlace(c.a, c.b), c.same) << c.a << " and " << c.b;
    // Asked both ways round, since the answer must not depend on which name comes first or which
    // of them is the link.
    EXPECT_EQ(SameFileOrPlace(c.b, c.a), c.same) << c.b << " and " << c.a;
  }
}

}  // namespace
