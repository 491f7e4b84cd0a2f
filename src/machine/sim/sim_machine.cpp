// The simulated PC. Time moves only when the program is idle, one tick edge
// at a time, so every run is exactly repeatable.
#include "machine/sim/sim_machine.h"

#include <algorithm>

SimMachine::SimMachine(uint32_t start_ticks_since_midnight)
    : start_ticks_(start_ticks_since_midnight % kTicksPerDay) {}

// Moves only the base of the clock; elapsed ticks, and with them the schedule of timed keys, stay
// as they are.
void SimMachine::SetStartTicks(uint32_t ticks_since_midnight) {
  start_ticks_ = ticks_since_midnight % kTicksPerDay;
}

void SimMachine::TypeBytes(std::string_view bytes) {
  keys_.insert(keys_.end(), bytes.begin(), bytes.end());
}

void SimMachine::TypeBytesAt(uint64_t tick, std::string_view bytes) {
  timed_keys_.push_back({tick, std::string(bytes)});
  // Stable, so entries for the same tick are typed in the order they were added.
  std::stable_sort(timed_keys_.begin(), timed_keys_.end(),
                   [](const TimedKeys& a, const TimedKeys& b) { return a.tick < b.tick; });
  // A tick already reached is due at once, without waiting for the next advance.
  DeliverDueKeys();
}

void SimMachine::DeliverDueKeys() {
  while (!timed_keys_.empty() && timed_keys_.front().tick <= elapsed_ticks_) {
    TypeBytes(timed_keys_.front().bytes);
    timed_keys_.erase(timed_keys_.begin());
  }
}

void SimMachine::AdvanceOneTick() {
  ++elapsed_ticks_;
  DeliverDueKeys();
}

void SimMachine::StartClock() {
  if (clock_started_) return;
  // Set before the hook runs, so a hook that reads the clock does not start it again.
  clock_started_ = true;
  if (before_clock_starts) before_clock_starts();
}

uint32_t SimMachine::CurrentTickCount() {
  StartClock();
  if (on_clock_read) on_clock_read();
  // Wraps at midnight: a start of kTicksPerDay - 1 reads 0 after one elapsed tick.
  return static_cast<uint32_t>((start_ticks_ + elapsed_ticks_) % kTicksPerDay);
}

TimeOfDay SimMachine::GetTimeOfDay() { return TimeOfDayForTicks(CurrentTickCount()); }

bool SimMachine::TakeKeyByte(uint8_t& byte) {
  // Runs before the empty check, so bytes the hook types can be taken by this same call.
  if (on_key_read) on_key_read();
  if (keys_.empty()) return false;
  byte = keys_.front();
  keys_.pop_front();
  return true;
}

void SimMachine::FlushKeyboard() {
  if (on_flush) on_flush();
  // Timed keys not yet due survive the flush.
  keys_.clear();
}

void SimMachine::GoIdle() {
  StartClock();
  // The hook replaces the default step: no limit check and no tick follow it.
  if (on_idle) {
    on_idle();
    return;
  }
  // Checked before advancing: with a limit of 3, the fourth idle call throws.
  if (elapsed_ticks_ >= tick_limit) throw ProgramStopped{};
  AdvanceOneTick();
}

void SimMachine::SetSpeakerDivisor(uint16_t divisor) {
  divisor_ = divisor;
  speaker_calls_.push_back({elapsed_ticks_, SpeakerCall::kTone, divisor});
}

void SimMachine::SetSpeakerGate(bool open) {
  gate_open_ = open;
  speaker_calls_.push_back({elapsed_ticks_, open ? SpeakerCall::kOn : SpeakerCall::kOff, 0});
}

void SimMachine::WriteStdout(std::string_view bytes) {
  stdout_text.append(bytes);
  if (on_stdout) on_stdout(bytes);
}

void SimMachine::EndProcess(int code) { throw ProgramEnded{code}; }
