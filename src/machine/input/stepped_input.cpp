// The steps of a recorded or played run: one change of clock or keyboard at
// each idle point, never more, so that gurdo-sim takes the same steps.
#include "machine/input/stepped_input.h"

#include <utility>

SteppedInput::SteppedInput(StepRecorder& recorder) : recorder_(&recorder) {}

SteppedInput::SteppedInput(Recording recording)
    : start_count_(recording.start_count), steps_(std::move(recording.steps)) {}

void SteppedInput::Begin(uint32_t start_count) {
  start_count_ = start_count;
  if (recorder_ != nullptr) recorder_->Begin(start_count);
}

void SteppedInput::KeyTyped(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!PlayingBack()) {
    typed_.emplace_back(bytes);
  } else if (next_step_ >= steps_.size()) {
    key_after_end_ = true;
  }
}

IdleStep SteppedInput::Take(uint64_t real_ticks, int room_bytes) {
  uint64_t due_ticks = real_ticks - skipped_ticks_;
  if (due_ticks > elapsed_ticks_ + kMaxLagTicks) {
    skipped_ticks_ += due_ticks - elapsed_ticks_ - 1;
    due_ticks = elapsed_ticks_ + 1;
  }
  return PlayingBack() ? TakePlayed(due_ticks, room_bytes) : TakeRecorded(due_ticks, room_bytes);
}

// Keys first: a key typed while the program was busy goes in at its next
// idle point, before the clock moves on.
IdleStep SteppedInput::TakeRecorded(uint64_t due_ticks, int room_bytes) {
  while (!typed_.empty()) {
    IdleStep step{IdleStep::kKeys, 0, std::move(typed_.front())};
    typed_.pop_front();
    // A full keyboard buffer drops the whole key, as the PC's does.
    if (static_cast<int>(step.keys.size()) > room_bytes) continue;
    recorder_->Keys(step.keys);
    return step;
  }
  if (elapsed_ticks_ < due_ticks) {
    ++elapsed_ticks_;
    recorder_->NextTick();
    return IdleStep{IdleStep::kNextTick, 1, {}};
  }
  return IdleStep{};
}

IdleStep SteppedInput::TakePlayed(uint64_t due_ticks, int room_bytes) {
  if (next_step_ >= steps_.size()) {
    return IdleStep{key_after_end_ ? IdleStep::kEnd : IdleStep::kSleep, 0, {}};
  }
  const IdleStep& step = steps_[next_step_];
  switch (step.kind) {
    case IdleStep::kNextTick:
      if (elapsed_ticks_ >= due_ticks) return IdleStep{};
      ++elapsed_ticks_;
      if (++ticks_taken_ >= step.ticks) {
        ticks_taken_ = 0;
        ++next_step_;
      }
      return IdleStep{IdleStep::kNextTick, 1, {}};
    case IdleStep::kKeys: {
      // What the keyboard buffer has no room for is lost, as on the PC.
      IdleStep taken = step;
      if (static_cast<int>(taken.keys.size()) > room_bytes) taken.keys.resize(static_cast<size_t>(room_bytes));
      ++next_step_;
      return taken;
    }
    default:
      ++next_step_;
      return IdleStep{IdleStep::kNothing, 0, {}};
  }
}
