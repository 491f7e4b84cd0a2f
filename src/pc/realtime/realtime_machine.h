// What every real-time machine (terminal, window, page) answers the same
// way: the Machine calls its core takes, forwarded to it. Each machine
// derives from this, builds its core after its own parts and hands it here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/fiber/program_fiber.h"
#include "pc/realtime/moment_rewinder.h"
#include "pc/machine.h"
#include "pc/program_memory.h"
#include "pc/realtime/realtime_core.h"
#include "pc/text/stdout_lines.h"

class RealTimeMachine : public Machine {
 public:
  // Mode 7 shows the machine's view; any other mode hides it.
  void SetVideoMode(uint8_t mode) override {
    Machine::SetVideoMode(mode);
    core_.SetVideoMode(mode);
  }
  void FlushKeyboard() override { core_.FlushKeyboard(); }
  void SetSpeakerDivisor(uint16_t divisor) override { core_.SetSpeakerDivisor(divisor); }
  void SetSpeakerGate(bool open) override { core_.SetSpeakerGate(open); }
  TimeOfDay GetTimeOfDay() override { return core_.GetTimeOfDay(); }
  // The banner, with a Linux line end ("\n" for "\r\n").
  void WriteStdout(std::string_view bytes) override { WriteStdoutLines(bytes); }
  [[noreturn]] void EndProcess(int code) override { core_.End(code); }
  // While the program runs again over idle points it has already passed,
  // or, under a rewinder, while it says so.
  bool FileWritesHeld() override;

  // Runs `program` on this machine: on the machine's own stack, as by
  // default; with the fiber asked for (UseFiber, or GURDO_TEST_FIBER=1 for
  // the tests) on a stack of its own, the machine's loop sleeping between
  // its idle points.
  [[noreturn]] void Run(void (*program)(Machine&), const ProgramMemory& memory);
  void UseFiber() { fiber_asked_ = true; }
  // The program runs on its own stack, and `rewinder` is asked at every
  // idle point whether to go back (a stepped run only). Before Run.
  void RewindWith(MomentRewinder* rewinder) {
    rewinder_ = rewinder;
    fiber_asked_ = true;
  }
  // Under a rewinder: the program's file writes held or let through (held
  // while it runs ahead of what is known, or over ticks run before), and
  // how many writes were held so far.
  void HoldFileWrites(bool held) { hold_file_writes_ = held; }
  uint64_t HeldFileWrites() const { return held_file_writes_; }
  // For a run put back: the next step taken at once (RealTimeCore::StepQuietly).
  bool StepQuietly() { return core_.StepQuietly(); }
  // A run put back has caught up with the present (RealTimeCore::CaughtUp).
  void CaughtUp() { core_.CaughtUp(); }

  // The program on its own stack, for a driver that saves and puts back its
  // moments: started, then run one idle point at a time.
  void StartOnFiber(void (*program)(Machine&), const ProgramMemory& memory);
  // Runs to the next idle point; false once the program has ended.
  bool RunToIdle();
  // The idle point's own work (the view, the sleep, a stepped run's step).
  void PassIdlePoint() { core_.PassIdlePoint(); }

  // A moment of the program at an idle point: its records and stack, the
  // machine's screen memory and the core's clock, keys and speaker.
  struct State {
    std::vector<uint8_t> records;
    BaseState base;
    std::optional<RealTimeCore::State> core;
    ProgramFiber::Saved stack;
    uint64_t idle_points;
  };
  // At an idle point reached by RunToIdle, unless the program holds
  // something outside its memory (its settings file open).
  bool CanSave() const;
  void SaveState(State& state) const;
  // A moment of this run's past; from it the program runs on as it did, its
  // file writes held until it passes the furthest idle point reached.
  void RestoreState(const State& state);
  uint64_t IdlePoints() const { return idle_points_; }

 protected:
  // `core` is the machine's own member, not built yet when this is: it is
  // only kept here, and used once the machine is whole.
  explicit RealTimeMachine(RealTimeCore& core) : core_(core) {}

  uint32_t CurrentTickCount() override { return core_.TickCount(); }
  bool TakeKeyByte(uint8_t& byte) override { return core_.TakeKeyByte(byte); }
  void GoIdle() override { core_.GoIdle(); }

 private:
  RealTimeCore& core_;
  bool fiber_asked_ = false;
  bool on_fiber_ = false;
  ProgramMemory memory_{};
  std::unique_ptr<ProgramFiber> fiber_;
  uint64_t idle_points_ = 0;
  uint64_t furthest_idle_points_ = 0;
  MomentRewinder* rewinder_ = nullptr;
  bool hold_file_writes_ = false;
  uint64_t held_file_writes_ = 0;
};
