// A real-time machine on fake parts with the program on its own stack: a
// recorded game put back at any idle point and run on gives the same
// screens and speaker calls as straight through, and the speaker output is
// sent no call twice; a run put back that goes another way sends its own
// calls, and a note it no longer plays is cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "pc/input/stepped_input.h"
#include "pc/realtime/realtime_core.h"
#include "pc/realtime/realtime_machine.h"
#include "pc/recording/script_player.h"
#include "realtime/fake_parts.h"
#include "shell/program_records.h"
#include "shell/shell.h"
#include "support/temp_dir.h"

namespace {

constexpr uint64_t kStartNs = 5 * kNsPerSecond;
constexpr uint64_t kNoonNs = 12 * 3600 * kNsPerSecond;
// How many idle points each put-back moment is run on and compared.
constexpr size_t kWindowIdlePoints = 30;

class FakeMachine : public RealTimeMachine {
 public:
  FakeMachine(FakeParts& parts, SteppedInput* stepped)
      : RealTimeMachine(core_), core_(parts.Parts(), kDesktopBusyTurn, stepped) {}
  RealTimeCore& core() { return core_; }

 private:
  RealTimeCore core_;
};

FakeParts StartingParts() {
  FakeParts parts;
  parts.time.now_ns = kStartNs;
  parts.time.time_of_day_ns = kNoonNs;
  return parts;
}

Recording ReadRecordingFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  Recording recording;
  int error_line = 0;
  std::string error;
  EXPECT_TRUE(ReadRecording(in, recording, error_line, error)) << path << ":" << error_line << ": " << error;
  return recording;
}

// One idle point of the run straight through.
struct Moment {
  std::vector<uint8_t> screen;
  uint64_t speaker_calls;
  uint16_t divisor;
  bool gate_open;
  std::optional<RealTimeMachine::State> state;  // none while the settings file is open
};

void ExpectSameMoment(const Moment& expected, FakeMachine& machine, const std::string& where) {
  const RealTimeCore::State core = machine.core().SavedState();
  EXPECT_TRUE(std::equal(expected.screen.begin(), expected.screen.end(), machine.ScreenMemory())) << where;
  EXPECT_EQ(core.speaker_calls, expected.speaker_calls) << where;
  EXPECT_EQ(core.divisor, expected.divisor) << where;
  EXPECT_EQ(core.gate_open, expected.gate_open) << where;
}

TEST(RealTimeRollback, ARecordedGamePutBackAtAnyMomentRunsOnAsStraightThrough) {
  for (const char* name : {"two_players.script", "four_players.script"}) {
    SCOPED_TRACE(name);
    ScopedTempDir dir;
    FakeParts parts = StartingParts();
    SteppedInput stepped(ReadRecordingFile(std::filesystem::path(GURDO_SOURCE_DIR) / "tests/sim/rollback" / name));
    FakeMachine machine(parts, &stepped);
    machine.StartOnFiber(RunProgram, TheProgramMemory());

    std::vector<Moment> moments;
    bool ended = false;
    try {
      while (machine.RunToIdle()) {
        const RealTimeCore::State core = machine.core().SavedState();
        Moment moment{std::vector<uint8_t>(machine.ScreenMemory(), machine.ScreenMemory() + kScreenBytes),
                      core.speaker_calls, core.divisor, core.gate_open, std::nullopt};
        if (machine.CanSave()) {
          moment.state.emplace();
          machine.SaveState(*moment.state);
        }
        moments.push_back(std::move(moment));
        machine.PassIdlePoint();
      }
    } catch (const CoreExited&) {
      ended = true;
    }
    ASSERT_TRUE(ended) << "the recording leaves the program by its menu";
    const size_t posted = parts.posted.size();
    const std::string exit_entry = parts.journal.back();
    ASSERT_GT(posted, 100u) << "the recording plays sound";
    size_t saved = 0;

    // Every second moment put back, run on over the next idle points.
    for (size_t i = 0; i < moments.size(); i += 2) {
      if (!moments[i].state) continue;
      ++saved;
      machine.RestoreState(*moments[i].state);
      ExpectSameMoment(moments[i], machine, "put back at moment " + std::to_string(i));
      for (size_t j = i + 1; j < std::min(moments.size(), i + 1 + kWindowIdlePoints); ++j) {
        machine.PassIdlePoint();
        ASSERT_TRUE(machine.RunToIdle());
        ExpectSameMoment(moments[j], machine, "from moment " + std::to_string(i) + ", moment " + std::to_string(j));
      }
      ASSERT_FALSE(HasFailure()) << "put back at moment " << i;
    }
    EXPECT_GT(saved, moments.size() / 4) << "most moments of a game can be saved";
    EXPECT_EQ(parts.posted.size(), posted) << "a call already sent is not sent again";
    EXPECT_GT(machine.core().SpeakerCallsNotResent(), 0u);

    // From an early moment to the very end: the same way out.
    const size_t first = static_cast<size_t>(
        std::find_if(moments.begin(), moments.end(), [](const Moment& m) { return m.state.has_value(); }) -
        moments.begin());
    ASSERT_LT(first, moments.size());
    machine.RestoreState(*moments[first].state);
    const size_t journal = parts.journal.size();
    EXPECT_THROW(
        for (;;) {
          machine.PassIdlePoint();
          if (!machine.RunToIdle()) break;
        },
        CoreExited);
    EXPECT_EQ(machine.IdlePoints(), moments.size());
    EXPECT_EQ(parts.posted.size(), posted);
    EXPECT_EQ(parts.journal.back(), exit_entry);
    EXPECT_GT(parts.journal.size(), journal);
  }
}

// A little program of its own: 'a' plays a note, 'b' ends it; its one
// record is the count of keys it has read.
int keys_read = 0;
bool NoFileOpen() { return false; }

[[noreturn]] void NoteProgram(Machine& machine) {
  for (;;) {
    const uint8_t key = machine.ReadKeyByte();
    if (key != 0) ++keys_read;
    if (key == 'a') {
      machine.SetSpeakerDivisor(1193);
      machine.SetSpeakerGate(true);
    }
    if (key == 'b') machine.SetSpeakerGate(false);
    machine.TickCount();
  }
}

std::vector<std::string> PostedCalls(const FakeParts& parts) {
  std::vector<std::string> calls;
  for (const std::string& entry : parts.journal) {
    if (entry.rfind("post", 0) == 0) calls.push_back(entry);
  }
  return calls;
}

// Put back before 'a', then run on with other keys (or the same) and
// catch up: what the output is sent besides what it already had.
TEST(RealTimeRollback, ARunPutBackSendsWhatDiffersAndCutsANoteItNoLongerPlays) {
  struct Case {
    const char* name;
    std::string keys_again;
    std::vector<std::string> sent_after;
  };
  const Case cases[] = {
      {"the same key: nothing again", "a", {}},
      {"no key: the note is cut", "", {"post off"}},
      {"another key: its own call, which ends the note", "b", {"post off"}},
      {"the key twice: the first as heard, the second's calls new", "aa", {"post tone 1193", "post on"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys_read = 0;
    FakeParts parts = StartingParts();
    FakeMachine machine(parts, nullptr);
    machine.StartOnFiber(NoteProgram, ProgramMemory{{AreaOf(keys_read)}, NoFileOpen});
    ASSERT_TRUE(machine.RunToIdle());
    RealTimeMachine::State before_key;
    machine.SaveState(before_key);
    machine.PassIdlePoint();

    machine.core().KeysTyped("a");
    ASSERT_TRUE(machine.RunToIdle());
    EXPECT_EQ(keys_read, 1);
    const std::vector<std::string> heard{"post tone 1193", "post on"};
    ASSERT_EQ(PostedCalls(parts), heard);

    machine.RestoreState(before_key);
    EXPECT_EQ(keys_read, 0);
    machine.PassIdlePoint();
    machine.core().KeysTyped(c.keys_again);
    ASSERT_TRUE(machine.RunToIdle());
    machine.core().CaughtUp();
    std::vector<std::string> expected = heard;
    expected.insert(expected.end(), c.sent_after.begin(), c.sent_after.end());
    EXPECT_EQ(PostedCalls(parts), expected);
    EXPECT_EQ(keys_read, static_cast<int>(c.keys_again.size()));
  }
}

// On its own stack the program's sleeps, looks for keys and view updates
// still reach the parts, made on the machine's stack: a few frames below
// the test's own, not on the fiber's stack on the heap.
TEST(RealTimeRollback, OnItsOwnStackTheProgramsLooksForKeysAreMadeOnTheMachinesStack) {
  keys_read = 0;
  FakeParts parts = StartingParts();
  const int here = 0;
  const auto test_stack = reinterpret_cast<uintptr_t>(&here);
  int looks = 0;
  int looks_far_away = 0;
  parts.on_look = [&](bool) {
    const int there = 0;
    const auto look_stack = reinterpret_cast<uintptr_t>(&there);
    ++looks;
    if (std::max(look_stack, test_stack) - std::min(look_stack, test_stack) > 64 * 1024) ++looks_far_away;
  };
  FakeMachine machine(parts, nullptr);
  machine.StartOnFiber(NoteProgram, ProgramMemory{{AreaOf(keys_read)}, NoFileOpen});
  ASSERT_TRUE(machine.RunToIdle());
  machine.PassIdlePoint();
  ASSERT_TRUE(machine.RunToIdle());
  EXPECT_FALSE(parts.sleeps.empty());
  EXPECT_GT(looks, 0);
  EXPECT_EQ(looks_far_away, 0);
  EXPECT_FALSE(parts.blink_phases.empty()) << "the view is brought up to date";
}

}  // namespace
