// Saving and putting back a run at an idle point: the records' bytes, the
// fiber's stack and registers, and the simulated machine's state.
#include "pc/sim/resumable_run.h"

#include <cstring>
#include <stdexcept>

// Runs a program on a fiber that yields at each idle point, so RunToIdle returns to the driver
// there. A RunState joins records, machine and stack from the same point, and RestoreState puts
// all three back together. The furthest idle point outlives a restore and decides when file writes
// are held.
size_t RunState::Bytes() const {
  return sizeof *this + records.size() + stack.stack.size() + machine.keys.size() +
         machine.timed_keys.size() * sizeof machine.timed_keys[0];
}

ResumableRun::ResumableRun(void (*program)(Machine&), ProgramMemory memory)
    : program_(program), memory_(std::move(memory)), fiber_([this] { Run(); }) {
  sim_.on_idle = [this] { fiber_.Yield(); };
}

void ResumableRun::Run() {
  try {
    program_(sim_);
  } catch (const ProgramEnded& ended) {
    // The exception ends the program inside the fiber's own function and leaves its code for
    // ExitCode.
    exit_code_ = ended.code;
  }
}

bool ResumableRun::RunToIdle() {
  // Decided before resuming, for the whole stretch: at point 4 with 6 as the furthest, writes are
  // held.
  sim_.hold_file_writes = sim_.IdlePoints() < furthest_idle_points_;
  const bool waiting = fiber_.Resume();
  if (sim_.IdlePoints() > furthest_idle_points_) furthest_idle_points_ = sim_.IdlePoints();
  return waiting;
}

bool ResumableRun::CanSave() const {
  return fiber_.Waiting() && !memory_.holds_outside_memory();
}

void ResumableRun::SaveState(RunState& state) const {
  if (!CanSave()) throw std::logic_error("a run is saved only at an idle point, with no file open");
  memory_.CopyOut(state.records);
  sim_.SaveState(state.machine);
  fiber_.Save(state.stack);
}

RunState ResumableRun::SaveState() const {
  RunState state;
  SaveState(state);
  return state;
}

void ResumableRun::RestoreState(const RunState& state) {
  memory_.CopyIn(state.records);
  sim_.RestoreState(state.machine);
  fiber_.Restore(state.stack);
  // The run may have ended since the save.
  exit_code_.reset();
}
