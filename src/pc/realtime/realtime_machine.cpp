// A real-time machine's program on its own stack, and its moments saved
// and put back.
#include "pc/realtime/realtime_machine.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

// Runs a program either directly on the caller's stack or on a fiber, where a loop alternates
// RunToIdle, which counts the idle point reached, with PassIdlePoint. SaveState gathers the
// records, base, core, stack and count at such a point, and RestoreState puts them back. A restore
// leaves the furthest count alone, so without a rewinder FileWritesHeld can tell a repeated
// stretch from a new one.
void RealTimeMachine::Run(void (*program)(Machine&), const ProgramMemory& memory) {
  const char* asked = std::getenv("GURDO_TEST_FIBER");
  if (!fiber_asked_ && (asked == nullptr || std::strcmp(asked, "1") != 0)) {
    program(*this);
    std::abort();  // the program ends through EndProcess
  }
  StartOnFiber(program, memory);
  while (RunToIdle()) PassIdlePoint();
  std::abort();
}

void RealTimeMachine::StartOnFiber(void (*program)(Machine&), const ProgramMemory& memory) {
  memory_ = memory;
  on_fiber_ = true;
  fiber_ = std::make_unique<ProgramFiber>([this, program] { program(*this); });
  core_.RunsOn(fiber_.get());
  if (rewinder_ != nullptr) core_.CheckAtIdlePoints([this] { rewinder_->AtIdlePoint(*this); });
}

bool RealTimeMachine::FileWritesHeld() {
  if (!on_fiber_) return false;
  // A moment saved at idle point 5 and restored after reaching 8 gives 5 < 8, so writes are held
  // until the count is 8 again.
  const bool held = rewinder_ != nullptr ? hold_file_writes_ : idle_points_ < furthest_idle_points_;
  if (held) ++held_file_writes_;
  return held;
}

bool RealTimeMachine::RunToIdle() {
  if (!core_.RunToIdle()) return false;
  if (++idle_points_ > furthest_idle_points_) furthest_idle_points_ = idle_points_;
  return true;
}

bool RealTimeMachine::CanSave() const {
  return fiber_ != nullptr && fiber_->Waiting() && !fiber_->OnFiber() && !memory_.holds_outside_memory();
}

void RealTimeMachine::SaveState(State& state) const {
  if (!CanSave()) throw std::logic_error("a machine is saved only at an idle point, with no file open");
  memory_.CopyOut(state.records);
  SaveBase(state.base);
  state.core = core_.SavedState();
  fiber_->Save(state.stack);
  state.idle_points = idle_points_;
}

void RealTimeMachine::RestoreState(const State& state) {
  // A moment saved at the furthest point itself still passes.
  if (fiber_ == nullptr || state.idle_points > furthest_idle_points_) {
    throw std::logic_error("a saved moment from outside this run's past");
  }
  memory_.CopyIn(state.records);
  RestoreBase(state.base);
  core_.RestoreState(*state.core);
  fiber_->Restore(state.stack);
  idle_points_ = state.idle_points;
}
