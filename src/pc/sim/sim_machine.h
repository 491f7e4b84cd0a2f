// The simulated PC: a virtual clock, a keyboard fed by a script or a test, a
// recording speaker and a captured standard output. Runs a simulated hour in
// milliseconds, because idle time costs nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"
#include "pc/speaker/speaker_event.h"

// Thrown by the simulated machine to unwind the program: it ended through
// its own exit, or its driver stopped it where it was.
struct ProgramEnded {
  int code;
};
struct ProgramStopped {};

class SimMachine : public Machine {
 public:
  explicit SimMachine(uint32_t start_ticks_since_midnight =
                          TicksForTimeOfDay(TimeOfDay{12, 0, 0, 0}));

  // --- driver side ---

  // Sets the count at which the clock starts; only before the program has
  // read it.
  void SetStartTicks(uint32_t ticks_since_midnight);

  // Puts key bytes into the keyboard buffer now.
  void TypeBytes(std::string_view bytes);

  // Puts key bytes into the keyboard buffer when the virtual clock reaches
  // the given tick (counted from the start of the run).
  void TypeBytesAt(uint64_t tick, std::string_view bytes);

  // Moves the virtual clock to the next tick edge.
  void AdvanceOneTick();

  // At an idle point, moves the virtual clock on towards until_tick: one
  // tick edge; but a program that waits for a key alone is moved there at
  // once (or to the next timed key before it), since the ticks between
  // change nothing it can see. It waits for a key alone when, over its last
  // two idle periods, it has found no key and read no clock, made no speaker
  // call, written nothing to standard output and flushed no keys, and over
  // the last its screen memory stayed the same.
  void PassIdleTime(uint64_t until_tick);

  // Idle points so far, and how many of them moved the clock at once over
  // more than one tick.
  uint64_t IdlePoints() const { return idle_points_; }
  uint64_t IdleJumps() const { return idle_jumps_; }
  // Off: the clock always moves one tick edge at a time (to compare).
  bool jump_over_idle_waits = true;

  uint64_t ElapsedTicks() const { return elapsed_ticks_; }
  bool GateOpen() const { return gate_open_; }
  uint16_t Divisor() const { return divisor_; }
  const std::vector<TickedSpeakerEvent>& SpeakerCalls() const { return speaker_calls_; }
  size_t KeysWaiting() const { return keys_.size(); }

  // Everything the machine holds at an idle point, to be put back there
  // later. The speaker's calls and standard output are kept as how many
  // there were: both only grow, so putting a state back cuts them to that.
  struct State;
  void SaveState(State& state) const;
  // Only a state of this run's past: its calls and output must still be here.
  void RestoreState(const State& state);

  // While set, the program's file writes are held (FileWritesHeld); the
  // count of writes held is the run's, not put back with a state.
  bool hold_file_writes = false;
  uint64_t FileWritesHeldCount() const { return file_writes_held_; }

  // Called at every flush of the type-ahead buffer, before it is emptied.
  std::function<void()> on_flush;

  // What to do when the program goes idle. Without it the clock moves on as
  // PassIdleTime(tick_limit) does, and ProgramStopped is thrown past
  // tick_limit.
  std::function<void()> on_idle;
  uint64_t tick_limit = 100000;

  // Called before the program first reads the clock (the script's `clock`
  // command is applied there).
  std::function<void()> before_clock_starts;

  // Called at every reading of the clock (the time of day too) and every
  // look into the keyboard buffer, before the answer is given, so a test can
  // watch the program's records in the middle of its work. Each read is
  // looked at once, before it counts towards the idleness check.
  std::function<void()> on_clock_read;
  std::function<void()> on_key_read;

  // Receives what the program writes to standard output.
  std::function<void(std::string_view)> on_stdout;
  std::string stdout_text;

  // --- machine side ---
  void FlushKeyboard() override;
  void SetSpeakerDivisor(uint16_t divisor) override;
  void SetSpeakerGate(bool open) override;
  TimeOfDay GetTimeOfDay() override;
  void WriteStdout(std::string_view bytes) override;
  [[noreturn]] void EndProcess(int code) override;
  bool FileWritesHeld() override;

 protected:
  uint32_t CurrentTickCount() override;
  bool TakeKeyByte(uint8_t& byte) override;
  void GoIdle() override;

 private:
  void StartClock();
  void DeliverDueKeys();
  // Notes that the program did something besides looking for a key.
  void NoteActivity() { only_key_reads_ = false; }

  struct TimedKeys {
    uint64_t tick;
    std::string bytes;
  };

  uint32_t start_ticks_;
  bool clock_started_ = false;
  uint64_t elapsed_ticks_ = 0;
  std::deque<uint8_t> keys_;
  std::vector<TimedKeys> timed_keys_;
  std::vector<TickedSpeakerEvent> speaker_calls_;
  uint16_t divisor_ = 0;
  bool gate_open_ = false;
  uint64_t idle_points_ = 0;
  uint64_t idle_jumps_ = 0;
  bool only_key_reads_ = false;  // since the last idle point: empty key reads alone
  bool waits_for_key_ = false;   // found at this idle point
  bool screen_kept_ = false;     // screen_at_idle_ is from the last idle point
  uint8_t screen_at_idle_[kScreenBytes] = {};
  uint64_t file_writes_held_ = 0;
};

struct SimMachine::State {
  BaseState base;
  uint32_t start_ticks;
  bool clock_started;
  uint64_t elapsed_ticks;
  std::string keys;  // the type-ahead buffer, first byte first
  std::vector<TimedKeys> timed_keys;
  size_t speaker_calls;
  size_t stdout_bytes;
  uint16_t divisor;
  bool gate_open;
  uint64_t idle_points;
  uint64_t idle_jumps;
  bool only_key_reads;
  bool waits_for_key;
  bool screen_kept;
  uint8_t screen_at_idle[kScreenBytes];
};
