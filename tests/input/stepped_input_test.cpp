// The steps of a recorded or played run: one change at each idle point,
// keys before the clock, ticks only when real time has come to them, stalls
// left out, and the end of a played recording held until a key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/input/stepped_input.h"

namespace {

// Writes each step it is told of as a letter: 't' a tick, the key bytes in
// brackets otherwise.
class StepLog : public StepRecorder {
 public:
  void Begin(uint32_t start_count) override { text += "begin " + std::to_string(start_count) + ";"; }
  void NextTick() override { text += "t"; }
  void Keys(std::string_view bytes) override { text += "[" + std::string(bytes) + "]"; }
  std::string text;
};

// What one call of Take gave, the same way, with '.' for a sleep, '-' for
// nothing new and '!' for the end.
std::string Letter(const IdleStep& step) {
  switch (step.kind) {
    case IdleStep::kNextTick: return "t";
    case IdleStep::kKeys: return "[" + step.keys + "]";
    case IdleStep::kNothing: return "-";
    case IdleStep::kSleep: return ".";
    case IdleStep::kEnd: return "!";
  }
  return "?";
}

// One idle point: the real clock's ticks and the keyboard buffer's room,
// after the keys typed since the last one.
struct IdlePoint {
  uint64_t real_ticks;
  int room_bytes;
  std::vector<std::string> typed;
};

std::string TakeAt(SteppedInput& input, const std::vector<IdlePoint>& points) {
  std::string steps;
  for (const IdlePoint& point : points) {
    for (const std::string& key : point.typed) input.KeyTyped(key);
    steps += Letter(input.Take(point.real_ticks, point.room_bytes));
  }
  return steps;
}

struct RecordingCase {
  const char* name;
  std::vector<IdlePoint> points;
  const char* steps;         // as taken
  uint64_t elapsed_ticks;    // the program's clock at the end
  uint64_t skipped_ticks;
};

const RecordingCase kRecordingCases[] = {
    {"OneTickAtEachIdlePointUntilCaughtUp",
     {{0, 64, {}}, {2, 64, {}}, {2, 64, {}}, {2, 64, {}}, {2, 64, {}}},
     ".tt..", 2, 0},
    {"KeysBeforeTheClockOneAtEachIdlePoint",
     {{1, 64, {"a", "b"}}, {1, 64, {}}, {1, 64, {}}, {1, 64, {}}},
     "[a][b]t.", 1, 0},
    {"AKeyTheBufferHasNoRoomForIsLostWhole",
     {{0, 1, {std::string("\0H", 2), "c"}}, {0, 1, {}}},
     "[c].", 0, 0},
    {"AStallIsNotMadeUp",
     {{0, 64, {}}, {100, 64, {}}, {100, 64, {}}, {101, 64, {}}, {101, 64, {}}},
     ".t.t.", 2, 99},
    {"ALagOfAFewTicksIsCaughtUp",
     {{3, 64, {}}, {3, 64, {}}, {3, 64, {}}, {3, 64, {}}},
     "ttt.", 3, 0},
};

void PrintTo(const RecordingCase& row, std::ostream* out) { *out << row.name; }

class SteppedRecording : public ::testing::TestWithParam<RecordingCase> {};

TEST_P(SteppedRecording, TakesAndTellsOneStepAtEachIdlePoint) {
  const RecordingCase& row = GetParam();
  StepLog log;
  SteppedInput input(log);
  input.Begin(1234);
  EXPECT_EQ(TakeAt(input, row.points), row.steps);
  // The recorder hears of every step taken, and of nothing else.
  std::string told = row.steps;
  std::erase(told, '.');
  EXPECT_EQ(log.text, "begin 1234;" + told);
  EXPECT_EQ(input.ElapsedTicks(), row.elapsed_ticks);
  EXPECT_EQ(input.SkippedTicks(), row.skipped_ticks);
}

INSTANTIATE_TEST_SUITE_P(Cases, SteppedRecording, ::testing::ValuesIn(kRecordingCases),
                         [](const ::testing::TestParamInfo<RecordingCase>& row) {
                           return std::string(row.param.name);
                         });

Recording AGame() {
  Recording recording;
  recording.start_count = 777;
  recording.steps = {
      IdleStep{IdleStep::kNextTick, 2, {}},
      IdleStep{IdleStep::kKeys, 0, "xy"},
      IdleStep{IdleStep::kNothing, 0, {}},
      IdleStep{IdleStep::kKeys, 0, "z"},
      IdleStep{IdleStep::kNextTick, 1, {}},
  };
  return recording;
}

struct PlaybackCase {
  const char* name;
  std::vector<IdlePoint> points;
  const char* steps;
};

const PlaybackCase kPlaybackCases[] = {
    {"AtItsOwnSpeed",
     {{0, 64, {}}, {1, 64, {}}, {1, 64, {}}, {3, 64, {}}, {3, 64, {}}, {3, 64, {}}, {3, 64, {}}},
     ".t.t[xy]-[z]"},
    {"KeysAsSoonAsTheirTickIsReached",
     {{3, 64, {}}, {3, 64, {}}, {3, 64, {}}, {3, 64, {}}, {3, 64, {}}, {3, 64, {}}},
     "tt[xy]-[z]t"},
    {"TheKeyboardIgnoredWhilePlaying",
     {{3, 64, {"q"}}, {3, 64, {"w"}}, {3, 64, {}}, {3, 64, {}}, {3, 64, {}}, {3, 64, {}}, {3, 64, {}}},
     "tt[xy]-[z]t."},
    {"TheLastScreenStaysUntilAKey",
     {{3, 64, {}}, {3, 64, {}}, {3, 64, {}}, {3, 64, {}}, {3, 64, {}}, {3, 64, {}}, {9, 64, {}},
      {9, 64, {}}, {9, 64, {"k"}}},
     "tt[xy]-[z]t..!"},
    {"KeysBeyondTheBuffersRoomAreLost",
     {{3, 64, {}}, {3, 64, {}}, {3, 1, {}}, {3, 64, {}}, {3, 64, {}}},
     "tt[x]-[z]"},
};

void PrintTo(const PlaybackCase& row, std::ostream* out) { *out << row.name; }

class SteppedPlayback : public ::testing::TestWithParam<PlaybackCase> {};

TEST_P(SteppedPlayback, TakesTheRecordedSteps) {
  const PlaybackCase& row = GetParam();
  SteppedInput input(AGame());
  EXPECT_TRUE(input.PlayingBack());
  EXPECT_EQ(input.StartCount(), 777u);
  EXPECT_EQ(TakeAt(input, row.points), row.steps);
}

INSTANTIATE_TEST_SUITE_P(Cases, SteppedPlayback, ::testing::ValuesIn(kPlaybackCases),
                         [](const ::testing::TestParamInfo<PlaybackCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
