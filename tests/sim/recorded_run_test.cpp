// A recorded run replays exactly: the real program on a machine that steps
// its clock and keys as the terminal machine does in a recorded run, on a
// made-up real clock where every call costs time and keys come in the
// middle of the program's work; gurdo-sim then replays the recording to the
// same screen memory and the same speaker calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "pc/clock/bios_clock.h"
#include "pc/input/stepped_input.h"
#include "pc/machine.h"
#include "pc/recording/script_recorder.h"
#include "pc/sim/sim_machine.h"
#include "pc/sim/sim_script.h"
#include "shell/shell.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

struct TimedKey {
  uint64_t at_ns;  // on the made-up real clock
  std::string bytes;
};

// The terminal machine's recorded run without a terminal: keys go to the
// stepped input when they come, and into the keyboard buffer only at the
// steps it gives at idle points.
class SteppedTestMachine : public Machine {
 public:
  SteppedTestMachine(SteppedInput& input, uint32_t start_count, std::vector<TimedKey> keys,
                     uint64_t ns_per_call, uint64_t end_ns)
      : input_(input),
        clock_(TickEdgeNs(start_count)),
        start_count_(start_count),
        keys_(std::move(keys)),
        ns_per_call_(ns_per_call),
        end_ns_(end_ns) {
    input_.Begin(start_count);
  }

  void FlushKeyboard() override {
    Spend();
    buffer_.clear();
  }
  void SetSpeakerDivisor(uint16_t divisor) override { Note(" tone " + std::to_string(divisor)); }
  void SetSpeakerGate(bool open) override { Note(open ? " on" : " off"); }
  TimeOfDay GetTimeOfDay() override {
    Spend();
    return TimeOfDayForTicks(Count());
  }
  void WriteStdout(std::string_view) override {}
  [[noreturn]] void EndProcess(int code) override { throw ProgramEnded{code}; }

  std::string sound;  // as gurdo-sim's `sound` lists the calls

 protected:
  uint32_t CurrentTickCount() override {
    Spend();
    return Count();
  }
  bool TakeKeyByte(uint8_t& byte) override {
    Spend();
    if (buffer_.empty()) return false;
    byte = static_cast<uint8_t>(buffer_.front());
    buffer_.erase(0, 1);
    return true;
  }
  void GoIdle() override {
    for (;;) {
      const IdleStep step = input_.Take(clock_.TicksAt(now_ns_) - start_count_,
                                        kBufferBytes - static_cast<int>(buffer_.size()));
      if (step.kind == IdleStep::kKeys) buffer_ += step.keys;
      if (step.kind != IdleStep::kSleep) return;
      // Asleep until the next tick edge or the next key.
      uint64_t wake_ns = clock_.EdgeNs(clock_.TicksAt(now_ns_) + 1);
      if (next_key_ < keys_.size() && keys_[next_key_].at_ns < wake_ns) wake_ns = keys_[next_key_].at_ns;
      now_ns_ = std::max(now_ns_, wake_ns);
      DeliverKeys();
    }
  }

 private:
  static constexpr int kBufferBytes = 64;

  uint32_t Count() const {
    return static_cast<uint32_t>((start_count_ + input_.ElapsedTicks()) % kTicksPerDay);
  }
  void Spend() {
    now_ns_ += ns_per_call_;
    DeliverKeys();
  }
  void DeliverKeys() {
    if (now_ns_ > end_ns_) throw ProgramStopped{};
    for (; next_key_ < keys_.size() && keys_[next_key_].at_ns <= now_ns_; ++next_key_) {
      input_.KeyTyped(keys_[next_key_].bytes);
    }
  }
  void Note(const std::string& call) {
    Spend();
    sound += std::to_string(input_.ElapsedTicks()) + call + "\n";
  }

  SteppedInput& input_;
  BiosClock clock_;
  uint32_t start_count_;
  std::vector<TimedKey> keys_;
  size_t next_key_ = 0;
  uint64_t ns_per_call_;
  uint64_t end_ns_;
  uint64_t now_ns_ = 0;
  std::string buffer_;
};

// The window's cells as gurdo-sim's `raw` prints them.
std::string RawWindow(const Machine& machine) {
  std::string text;
  for (int row = 0; row < kWindowRows; ++row) {
    for (int column = 0; column < kWindowColumns; ++column) {
      const uint32_t offset = static_cast<uint32_t>((row * kScreenColumns + column) * 2);
      char cell[6];
      std::snprintf(cell, sizeof cell, column == 0 ? "%02X%02X" : " %02X%02X",
                    machine.ReadScreen(offset), machine.ReadScreen(offset + 1));
      text += cell;
    }
    text += '\n';
  }
  return text;
}

constexpr uint64_t kMs = 1000000;

// One player with sound on, shots at odd moments (two keys within a
// millisecond too), a life lost, the quit prompt answered no, an aim.
const std::vector<TimedKey> kKeys = {
    {400 * kMs, std::string("\0M", 2)}, {430 * kMs, std::string("\0P", 2)},
    {431 * kMs, std::string("\0P", 2)}, {470 * kMs, std::string("\0K", 2)},
    {600 * kMs, "\r"},                  {6100 * kMs, "q"},
    {6133 * kMs, "o"},                  {6170 * kMs, "u"},
    {6171 * kMs, "p"},                  {6502 * kMs, "a"},
    {6503 * kMs, "k"},                  {7200 * kMs, "o"},
    {7201 * kMs, "o"},                  {7202 * kMs, "l"},
    {16000 * kMs, "\x1B"},              {16400 * kMs, "n"},
    {17000 * kMs, "s"},
};

struct SpeedCase {
  const char* name;
  uint64_t ns_per_call;  // what each look at the clock or keyboard costs
  bool stalls;           // falls behind by more than a few ticks at times
};

const SpeedCase kSpeeds[] = {
    {"FastMachine", 300, false},
    {"SlowMachine", 40000, false},
    // Slow enough to fall behind by more than a few ticks: stalls are left out.
    {"StallingMachine", 5 * kMs, true},
};

void PrintTo(const SpeedCase& row, std::ostream* out) { *out << row.name; }

class RecordedRunReplay : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(RecordedRunReplay, ReplaysInGurdoSimToTheSameScreenAndSound) {
  ScopedTempDir dir;
  ScriptRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open("game.txt", error)) << error;
  SteppedInput input(recorder);
  const uint32_t start = TicksForTimeOfDay(TimeOfDay{23, 59, 50, 0});  // over midnight
  SteppedTestMachine machine(input, start, kKeys, GetParam().ns_per_call, 20000 * kMs);
  try {
    RunProgram(machine);
  } catch (const ProgramStopped&) {
  } catch (const ProgramEnded&) {
  }
  ASSERT_GT(input.ElapsedTicks(), 100u);
  EXPECT_EQ(input.SkippedTicks() > 0, GetParam().stalls);
  std::remove("gurdo.cfg");


  std::istringstream script(ReadFileBytes("game.txt") + "raw\nsound\n");
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(RunSimScript(script, out, err, RunProgram), 0) << err.str();
  const std::string replayed = out.str();
  const std::string raw_heading = "raw @" + std::to_string(input.ElapsedTicks()) + "\n";
  const size_t raw = replayed.find(raw_heading);
  ASSERT_NE(raw, std::string::npos) << replayed;
  const size_t sound = replayed.find("sound @", raw);
  ASSERT_NE(sound, std::string::npos) << replayed;
  EXPECT_EQ(replayed.substr(raw + raw_heading.size(), sound - raw - raw_heading.size()),
            RawWindow(machine));
  const size_t calls = replayed.find('\n', sound) + 1;
  EXPECT_EQ(replayed.substr(calls), machine.sound);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordedRunReplay, ::testing::ValuesIn(kSpeeds),
                         [](const ::testing::TestParamInfo<SpeedCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
