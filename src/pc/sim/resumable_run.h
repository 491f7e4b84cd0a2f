// The program on a simulated machine, run one idle point at a time on a
// stack of its own, whose whole state at an idle point (its records, its
// stack, the machine) is a value that can be put back to run on from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pc/program_memory.h"
#include "pc/fiber/program_fiber.h"
#include "pc/sim/sim_machine.h"

// Everything of one moment of a run: at an idle point, the tick's work done.
struct RunState {
  std::vector<uint8_t> records;  // the program's records, end to end
  SimMachine::State machine;
  ProgramFiber::Saved stack;

  // The bytes it keeps.
  size_t Bytes() const;
};

class ResumableRun {
 public:
  // Nothing runs yet: RunToIdle starts `program` from its entry.
  ResumableRun(void (*program)(Machine&), ProgramMemory memory);
  ResumableRun(const ResumableRun&) = delete;
  ResumableRun& operator=(const ResumableRun&) = delete;

  // Feeds the keys and moves the clock between idle points; its on_idle is
  // the run's own.
  SimMachine& machine() { return sim_; }

  // Runs the program to its next idle point; false once it has ended. The
  // clock does not move here: the driver moves it at each idle point.
  bool RunToIdle();
  // The code the program ended with.
  std::optional<int> ExitCode() const { return exit_code_; }

  // At an idle point, unless the program holds something outside its memory
  // (its settings file open, as through the menu).
  bool CanSave() const;
  void SaveState(RunState& state) const;
  RunState SaveState() const;
  // A state saved by this run at an idle point of its past. Running on from
  // it, the program's file writes are held until it passes the furthest
  // idle point reached, since it made them there the first time.
  void RestoreState(const RunState& state);

 private:
  void Run();

  void (*program_)(Machine&);
  ProgramMemory memory_;
  SimMachine sim_;
  ProgramFiber fiber_;
  std::optional<int> exit_code_;
  uint64_t furthest_idle_points_ = 0;
};
