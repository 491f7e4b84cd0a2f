// What saving and putting back a moment costs on the real-time core, with
// the program on its own stack: the recorded games of tests/sim/rollback
// played on a real-time machine of fake parts, each moment saved, put back
// and run on over N idle points (the parts' calls made as on a device).
// Usage: gurdo_realtime_rollback_bench [RECORDING.script ...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "pc/realtime/realtime_machine.h"
#include "pc/recording/script_player.h"
#include "process_figures.h"
#include "realtime/fake_parts.h"
#include "shell/program_records.h"
#include "shell/shell.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// The middle of the measures.
double Median(const std::vector<double>& values) { return Percentile(values, 0.5); }

class BenchMachine : public RealTimeMachine {
 public:
  BenchMachine(FakeParts& parts, SteppedInput* stepped)
      : RealTimeMachine(core_), core_(parts.Parts(), kDesktopBusyTurn, stepped) {}

 private:
  RealTimeCore core_;
};

void BenchRecording(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  Recording recording;
  int error_line = 0;
  std::string error;
  if (!ReadRecording(in, recording, error_line, error)) {
    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), error_line, error.c_str());
    return;
  }
  ScopedTempDir dir;
  FakeParts parts;
  parts.time.now_ns = 5000000000;
  parts.time.time_of_day_ns = 12ull * 3600 * 1000000000;
  SteppedInput stepped(recording);
  BenchMachine machine(parts, &stepped);
  machine.StartOnFiber(RunProgram, TheProgramMemory());

  std::vector<RealTimeMachine::State> moments;
  std::vector<double> saves;
  size_t stack_bytes = 0;
  const Clock::time_point straight = Clock::now();
  try {
    while (machine.RunToIdle()) {
      if (machine.CanSave()) {
        moments.emplace_back();
        const Clock::time_point start = Clock::now();
        machine.SaveState(moments.back());
        saves.push_back(MicrosecondsSince(start));
        stack_bytes = std::max(stack_bytes, moments.back().stack.stack.size());
      }
      machine.PassIdlePoint();
    }
  } catch (const CoreExited&) {
  }
  const double straight_us = MicrosecondsSince(straight);
  const uint64_t idle_points = machine.IdlePoints();
  parts.journal.clear();

  constexpr size_t kForward[] = {1, 8, 30};
  std::vector<double> restores;
  std::vector<double> forward[std::size(kForward)];
  for (size_t i = 0; i + 31 < moments.size(); i += 7) {
    for (size_t f = 0; f < std::size(kForward); ++f) {
      Clock::time_point start = Clock::now();
      machine.RestoreState(moments[i]);
      if (f == 0) restores.push_back(MicrosecondsSince(start));
      start = Clock::now();
      size_t n = 0;
      try {
        while (n < kForward[f]) {
          machine.PassIdlePoint();
          if (!machine.RunToIdle()) break;
          ++n;
        }
      } catch (const CoreExited&) {
      }
      if (n == kForward[f]) forward[f].push_back(MicrosecondsSince(start));
      parts.journal.clear();
    }
  }

  std::printf("%s: %llu idle points, %zu moments saved\n", path.filename().c_str(),
              static_cast<unsigned long long>(idle_points), moments.size());
  std::printf("  save            median %7.2f us\n", Median(saves));
  std::printf("  restore         median %7.2f us\n", Median(restores));
  for (size_t f = 0; f < std::size(kForward); ++f) {
    std::printf("  %2zu idle points on  median %7.2f us\n", kForward[f], Median(forward[f]));
  }
  std::printf("  stack           at most %zu bytes\n", stack_bytes);
  std::printf("  straight through, saving each moment: %.1f ms\n", straight_us / 1000);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> recordings;
  for (int i = 1; i < argc; ++i) recordings.emplace_back(argv[i]);
  if (recordings.empty()) {
    const std::filesystem::path folder = std::filesystem::path(GURDO_SOURCE_DIR) / "tests/sim/rollback";
    for (const char* name : {"two_players.script", "four_players.script"}) recordings.push_back(folder / name);
  }
  for (const std::filesystem::path& path : recordings) BenchRecording(path);
  return 0;
}
