// The clock and keyboard of a run that is recorded or played back: they
// change only where the program is idle, one change at each idle point, as
// on the simulated PC, so that a recording replays the very same run.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/input/live_steps.h"
#include "pc/input/stepped_input_step.h"

// Told of every step of a recorded run as it is taken.
class StepRecorder {
 public:
  virtual ~StepRecorder() = default;
  // The settings file's record the run starts from (nullopt: no file),
  // before Begin; a recorder that keeps no settings leaves it.
  virtual void SetStartSettings(const std::optional<std::string>& /*bytes*/) {}
  // The BIOS count at which the run starts.
  virtual void Begin(uint32_t start_count) = 0;
  virtual void NextTick() = 0;
  // Several ticks in a row, as one step of a live run.
  virtual void NextTicks(uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) NextTick();
  }
  virtual void Keys(std::string_view bytes) = 0;
  // The run ends on its own way out, its screen given back: the exit code
  // to end with instead of exit_code.
  virtual int End(int exit_code) { return exit_code; }
};

// A recording read back: the count it starts at and its steps.
struct Recording {
  uint32_t start_count = 0;
  std::vector<IdleStep> steps;  // kNextTick, kKeys and kNothing only
};

class SteppedInput {
 public:
  // A stall of more than this many ticks (a suspended job, a slow
  // terminal) is not made up: the program's clock goes on from where it was.
  static constexpr uint64_t kMaxLagTicks = 3;

  // Recording: keys from the real keyboard, every step told to `recorder`.
  explicit SteppedInput(StepRecorder& recorder);
  // Playing back: the steps of `recording`, the real keyboard ignored
  // until the recording is over.
  explicit SteppedInput(Recording recording);
  // Playing live: the steps `live` hands over as they come, the real
  // keyboard's keys handed to it; every step told to `recorder` if given,
  // unless the source tells it the steps itself (`source_records`: one
  // that runs ahead and goes back tells only the steps that hold), the
  // run's start and end still told here.
  explicit SteppedInput(LiveSteps& live, StepRecorder* recorder = nullptr, bool source_records = false);

  // Played back or live: the steps do not come from the real keyboard.
  bool PlayingBack() const { return recorder_ == nullptr || live_ != nullptr; }
  // The count a played recording starts at.
  uint32_t StartCount() const { return start_count_; }
  // A recording's start: the count the machine's clock started at.
  void Begin(uint32_t start_count);

  // Ticks the program's clock has moved on since the start, and ticks of
  // real time left out after stalls.
  uint64_t ElapsedTicks() const { return elapsed_ticks_; }
  uint64_t SkippedTicks() const { return skipped_ticks_; }

  // The run's own end: the exit code its recording asks for.
  int End(int exit_code);

  // A key (one or two bytes) typed on the real keyboard.
  void KeyTyped(std::string_view bytes);

  // How far a recorded or played run has gone, to be put back with a saved
  // moment of the program. A live run's steps are its source's to go back
  // over: only the counts are kept for it.
  struct Progress {
    uint64_t elapsed_ticks;
    uint64_t skipped_ticks;
    std::deque<std::string> typed;
    size_t next_step;
    uint64_t ticks_taken;
    bool key_after_end;
  };
  Progress SavedProgress() const;
  void RestoreProgress(const Progress& progress);

  // The step at an idle point. real_ticks: ticks of real time since the
  // start; room_bytes: free space in the machine's keyboard buffer; moment:
  // the steady clock and the program's wait, for a live run.
  IdleStep Take(uint64_t real_ticks, int room_bytes, const LiveMoment& moment = {});

 private:
  IdleStep TakeRecorded(uint64_t due_ticks, int room_bytes);
  IdleStep TakePlayed(uint64_t due_ticks, int room_bytes);
  IdleStep TakeLive(uint64_t real_ticks, int room_bytes, const LiveMoment& moment);

  StepRecorder* recorder_ = nullptr;
  LiveSteps* live_ = nullptr;
  bool source_records_ = false;
  uint32_t start_count_ = 0;
  uint64_t elapsed_ticks_ = 0;
  uint64_t skipped_ticks_ = 0;
  std::deque<std::string> typed_;  // recording: keys not yet handed over
  std::vector<IdleStep> steps_;    // playing back
  size_t next_step_ = 0;
  uint64_t ticks_taken_ = 0;  // of steps_[next_step_]
  bool key_after_end_ = false;
};
