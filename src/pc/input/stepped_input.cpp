// The steps of a recorded or played run: one change of clock or keyboard at
// each idle point, never more, so that gurdo-sim takes the same steps.
#include "pc/input/stepped_input.h"

#include <algorithm>
#include <utility>

SteppedInput::SteppedInput(StepRecorder& recorder) : recorder_(&recorder) {}

SteppedInput::SteppedInput(Recording recording)
    : start_count_(recording.start_count), steps_(std::move(recording.steps)) {}

SteppedInput::SteppedInput(LiveSteps& live, StepRecorder* recorder, bool source_records)
    : recorder_(recorder), live_(&live), source_records_(source_records), start_count_(live.StartCount()) {}

void SteppedInput::Begin(uint32_t start_count) {
  start_count_ = start_count;
  if (recorder_ != nullptr) recorder_->Begin(start_count);
}

int SteppedInput::End(int exit_code) {
  if (live_ != nullptr) exit_code = live_->End(exit_code);
  return recorder_ != nullptr ? recorder_->End(exit_code) : exit_code;
}

void SteppedInput::KeyTyped(std::string_view bytes) {
  if (bytes.empty()) return;
  if (live_ != nullptr) {
    live_->KeyTyped(bytes);
    return;
  }
  if (!PlayingBack()) {
    typed_.emplace_back(bytes);
  } else if (next_step_ >= steps_.size()) {
    key_after_end_ = true;
  }
}

SteppedInput::Progress SteppedInput::SavedProgress() const {
  return {elapsed_ticks_, skipped_ticks_, typed_, next_step_, ticks_taken_, key_after_end_};
}

void SteppedInput::RestoreProgress(const Progress& progress) {
  elapsed_ticks_ = progress.elapsed_ticks;
  skipped_ticks_ = progress.skipped_ticks;
  typed_ = progress.typed;
  next_step_ = progress.next_step;
  ticks_taken_ = progress.ticks_taken;
  key_after_end_ = progress.key_after_end;
}

IdleStep SteppedInput::Take(uint64_t real_ticks, int room_bytes, const LiveMoment& moment) {
  if (live_ != nullptr) return TakeLive(real_ticks, room_bytes, moment);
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

// The live source paces the ticks itself. The ticks of real time it lags
// behind count as left out, so that the clock's tick edges (the speaker's
// time line) stay near real time; the keys are recorded as they came, and
// the keyboard buffer loses what it has no room for, as in a played run.
IdleStep SteppedInput::TakeLive(uint64_t real_ticks, int room_bytes, const LiveMoment& moment) {
  LiveMoment now = moment;
  now.real_ticks = real_ticks;
  IdleStep step = live_->Take(now);
  StepRecorder* recorder = source_records_ ? nullptr : recorder_;
  switch (step.kind) {
    case IdleStep::kNextTick:
      step.ticks = std::max<uint64_t>(step.ticks, 1);
      elapsed_ticks_ += step.ticks;
      if (real_ticks > elapsed_ticks_ + skipped_ticks_) skipped_ticks_ = real_ticks - elapsed_ticks_;
      if (recorder != nullptr) recorder->NextTicks(step.ticks);
      break;
    case IdleStep::kKeys:
      if (recorder != nullptr) recorder->Keys(step.keys);
      if (static_cast<int>(step.keys.size()) > room_bytes) step.keys.resize(static_cast<size_t>(room_bytes));
      break;
    default:
      break;
  }
  return step;
}
