// What saving and putting back a moment of a game costs on the simulated
// machine, beside the other ways to go back: the recorded games of
// tests/sim/rollback run on the program's own stack, each moment saved, put
// back and run on; a whole recording replayed from the start; a fork of
// this process; a copy of 16 MB (the page's whole memory).
// Usage: gurdo_rollback_bench [RECORDING.script ...]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/sim/resumable_run.h"
#include "process_figures.h"
#include "shell/program_records.h"
#include "shell/shell.h"
#include "support/run_sim.h"
#include "support/script_driver.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// The middle of the measures.
double Median(const std::vector<double>& values) { return Percentile(values, 0.5); }

struct Moment {
  RunState state;
  ScriptDriver::Position at;
};

void BenchRecording(const std::filesystem::path& path) {
  const std::string script = ReadFileBytes(path.string());
  ScopedTempDir dir;

  // Straight through, with a save at every moment that can be saved.
  ResumableRun run(RunProgram, TheProgramMemory());
  ScriptDriver driver(script);
  run.machine().SetStartTicks(driver.start_ticks);
  std::vector<Moment> moments;
  std::vector<double> saves;
  size_t state_bytes = 0;
  size_t stack_bytes = 0;
  const Clock::time_point straight = Clock::now();
  bool running = run.RunToIdle();
  while (running) {
    if (run.CanSave()) {
      Moment moment{RunState{}, driver.at};
      const Clock::time_point start = Clock::now();
      run.SaveState(moment.state);
      saves.push_back(MicrosecondsSince(start));
      state_bytes = std::max(state_bytes, moment.state.Bytes());
      stack_bytes = std::max(stack_bytes, moment.state.stack.stack.size());
      moments.push_back(std::move(moment));
    }
    if (!driver.AtIdle(run.machine())) break;
    running = run.RunToIdle();
  }
  const double straight_us = MicrosecondsSince(straight);
  const uint64_t ticks = run.machine().ElapsedTicks();
  const uint64_t idle_points = run.machine().IdlePoints();

  // Each moment put back, and run on over N idle points.
  constexpr size_t kForward[] = {1, 8, 30};
  std::vector<double> restores;
  std::vector<double> forward[std::size(kForward)];
  for (size_t i = 0; i < moments.size(); i += 7) {
    for (size_t f = 0; f < std::size(kForward); ++f) {
      Clock::time_point start = Clock::now();
      run.RestoreState(moments[i].state);
      if (f == 0) restores.push_back(MicrosecondsSince(start));
      driver.at = moments[i].at;
      start = Clock::now();
      size_t n = 0;
      while (n < kForward[f] && driver.AtIdle(run.machine()) && run.RunToIdle()) ++n;
      if (n == kForward[f]) forward[f].push_back(MicrosecondsSince(start));
    }
  }

  // The recording replayed from the start, as gurdo-sim runs it.
  const Clock::time_point replay = Clock::now();
  const SimRun replayed = RunScript(script);
  const double replay_us = MicrosecondsSince(replay);

  std::printf("%s: %llu ticks, %llu idle points, %zu moments saved\n", path.filename().c_str(),
              static_cast<unsigned long long>(ticks), static_cast<unsigned long long>(idle_points),
              moments.size());
  std::printf("  save            median %7.2f us\n", Median(saves));
  std::printf("  restore         median %7.2f us\n", Median(restores));
  for (size_t f = 0; f < std::size(kForward); ++f) {
    std::printf("  %2zu idle points on  median %7.2f us\n", kForward[f], Median(forward[f]));
  }
  std::printf("  state           at most %zu bytes (stack %zu)\n", state_bytes, stack_bytes);
  std::printf("  straight through, saving each moment: %.1f ms\n", straight_us / 1000);
  std::printf("  replayed from the start (gurdo-sim, status %d): %.1f ms\n", replayed.status,
              replay_us / 1000);
}

// A forked copy of this process, at once ended: the least a fork costs.
void BenchFork() {
  std::vector<double> forks;
  for (int i = 0; i < 200; ++i) {
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    forks.push_back(MicrosecondsSince(start));
  }
  std::printf("fork and wait: median %.1f us\n", Median(forks));
}

void BenchWholeMemory() {
  constexpr size_t kPageMemoryBytes = 16 * 1024 * 1024;
  std::vector<uint8_t> memory(kPageMemoryBytes, 1);
  std::vector<uint8_t> copy(kPageMemoryBytes);
  std::vector<double> copies;
  for (int i = 0; i < 50; ++i) {
    const Clock::time_point start = Clock::now();
    std::memcpy(copy.data(), memory.data(), kPageMemoryBytes);
    copies.push_back(MicrosecondsSince(start));
    memory[static_cast<size_t>(i)] = copy[static_cast<size_t>(i) + 1];
  }
  std::printf("16 MB copied: median %.1f us\n", Median(copies));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> recordings;
  for (int i = 1; i < argc; ++i) recordings.emplace_back(argv[i]);
  if (recordings.empty()) {
    const std::filesystem::path folder = std::filesystem::path(GURDO_SOURCE_DIR) / "tests/sim/rollback";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".script") recordings.push_back(entry.path());
    }
    std::sort(recordings.begin(), recordings.end());
  }
  for (const auto& path : recordings) BenchRecording(path);
  BenchFork();
  BenchWholeMemory();
  return 0;
}
