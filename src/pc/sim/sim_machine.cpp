// The simulated PC. Time moves only when the program is idle, one tick edge
// at a time, or at once over a wait for a key, so every run is exactly
// repeatable and a long wait at a prompt costs nothing.
#include "pc/sim/sim_machine.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

// Gives the program a clock worked out as start ticks plus elapsed ticks, a key queue fed at once
// or by tick, and a record of its speaker calls and output. Clock reads, output, speaker calls,
// flushes and keys found mark the current idle period as active. GoIdle turns that mark and a
// screen comparison into waits_for_key_, and PassIdleTime uses it to choose between one tick and a
// jump. Both ways of moving the clock on end in DeliverDueKeys, so timed keys arrive at their
// tick.
SimMachine::SimMachine(uint32_t start_ticks_since_midnight)
    : start_ticks_(start_ticks_since_midnight % kTicksPerDay) {}

void SimMachine::SetStartTicks(uint32_t ticks_since_midnight) {
  start_ticks_ = ticks_since_midnight % kTicksPerDay;
}

void SimMachine::TypeBytes(std::string_view bytes) {
  keys_.insert(keys_.end(), bytes.begin(), bytes.end());
}

void SimMachine::TypeBytesAt(uint64_t tick, std::string_view bytes) {
  timed_keys_.push_back({tick, std::string(bytes)});
  // DeliverDueKeys looks only at the front, so the list must stay in tick order. The stable sort
  // keeps keys for one tick in the order they were given: "b" at 5, "c" at 5, then "a" at 3 arrive
  // as "abc".
  std::stable_sort(timed_keys_.begin(), timed_keys_.end(),
                   [](const TimedKeys& a, const TimedKeys& b) { return a.tick < b.tick; });
  // Keys for a tick already reached go into the buffer now, not at the next advance.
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

void SimMachine::PassIdleTime(uint64_t until_tick) {
  if (elapsed_ticks_ >= until_tick) return;
  if (!waits_for_key_ || !jump_over_idle_waits) {
    AdvanceOneTick();
    return;
  }
  // The day's wrap and the 16-bit readings come out as they would tick by
  // tick: the count is always worked out from the ticks elapsed.
  uint64_t to = until_tick;
  // A timed key before the target ends the jump, since it may wake the program: from tick 5
  // towards 50 with a key at 20, the clock stops at 20.
  if (!timed_keys_.empty()) to = std::min(to, timed_keys_.front().tick);
  if (to > elapsed_ticks_ + 1) ++idle_jumps_;
  elapsed_ticks_ = to;
  DeliverDueKeys();
}

void SimMachine::StartClock() {
  if (clock_started_) return;
  // Set before the callback, so a clock read from inside it does not call it again.
  clock_started_ = true;
  if (before_clock_starts) before_clock_starts();
}

uint32_t SimMachine::CurrentTickCount() {
  NoteActivity();
  // The callback may still change start_ticks_, so it has to run before the sum below.
  StartClock();
  if (on_clock_read) on_clock_read();
  return static_cast<uint32_t>((start_ticks_ + elapsed_ticks_) % kTicksPerDay);
}

TimeOfDay SimMachine::GetTimeOfDay() { return TimeOfDayForTicks(CurrentTickCount()); }

bool SimMachine::TakeKeyByte(uint8_t& byte) {
  if (on_key_read) on_key_read();
  if (keys_.empty()) return false;
  // An empty look returns before this, which is what lets a polling program count as waiting for a
  // key.
  NoteActivity();
  byte = keys_.front();
  keys_.pop_front();
  return true;
}

void SimMachine::FlushKeyboard() {
  NoteActivity();
  if (on_flush) on_flush();
  keys_.clear();
}

void SimMachine::GoIdle() {
  ++idle_points_;
  // The screen is compared over a whole period of key reads alone, from the
  // end of the one before, so a busy program pays for no copies.
  const bool key_reads_alone = only_key_reads_ && keys_.empty();
  // After an active period, the first quiet idle point only copies the screen; the next quiet one
  // compares with that copy and, if nothing differs, finds a wait.
  waits_for_key_ = key_reads_alone && screen_kept_ &&
                   std::memcmp(ScreenMemory(), screen_at_idle_, kScreenBytes) == 0;
  if (key_reads_alone && !waits_for_key_) std::memcpy(screen_at_idle_, ScreenMemory(), kScreenBytes);
  screen_kept_ = key_reads_alone;
  only_key_reads_ = true;
  StartClock();
  if (on_idle) {
    on_idle();
    return;
  }
  // An idle point exactly at the limit already stops the run.
  if (elapsed_ticks_ >= tick_limit) throw ProgramStopped{};
  PassIdleTime(tick_limit);
}

void SimMachine::SetSpeakerDivisor(uint16_t divisor) {
  NoteActivity();
  divisor_ = divisor;
  speaker_calls_.push_back({{SpeakerEvent::kTone, divisor}, elapsed_ticks_});
}

void SimMachine::SetSpeakerGate(bool open) {
  NoteActivity();
  gate_open_ = open;
  speaker_calls_.push_back({SpeakerGateEvent(open), elapsed_ticks_});
}

void SimMachine::WriteStdout(std::string_view bytes) {
  NoteActivity();
  stdout_text.append(bytes);
  if (on_stdout) on_stdout(bytes);
}

void SimMachine::EndProcess(int code) { throw ProgramEnded{code}; }

bool SimMachine::FileWritesHeld() {
  if (hold_file_writes) ++file_writes_held_;
  return hold_file_writes;
}

void SimMachine::SaveState(State& state) const {
  SaveBase(state.base);
  state.start_ticks = start_ticks_;
  state.clock_started = clock_started_;
  state.elapsed_ticks = elapsed_ticks_;
  state.keys.assign(keys_.begin(), keys_.end());
  state.timed_keys = timed_keys_;
  state.speaker_calls = speaker_calls_.size();
  state.stdout_bytes = stdout_text.size();
  state.divisor = divisor_;
  state.gate_open = gate_open_;
  state.idle_points = idle_points_;
  state.idle_jumps = idle_jumps_;
  state.only_key_reads = only_key_reads_;
  state.waits_for_key = waits_for_key_;
  state.screen_kept = screen_kept_;
  std::memcpy(state.screen_at_idle, screen_at_idle_, kScreenBytes);
}

void SimMachine::RestoreState(const State& state) {
  // Checked before anything is changed, so a refused state leaves the machine as it was. It also
  // keeps the resizes below from growing the records with made-up entries.
  if (state.speaker_calls > speaker_calls_.size() || state.stdout_bytes > stdout_text.size()) {
    throw std::logic_error("a saved state from outside this run's past");
  }
  RestoreBase(state.base);
  start_ticks_ = state.start_ticks;
  clock_started_ = state.clock_started;
  elapsed_ticks_ = state.elapsed_ticks;
  keys_.assign(state.keys.begin(), state.keys.end());
  timed_keys_ = state.timed_keys;
  speaker_calls_.resize(state.speaker_calls);
  stdout_text.resize(state.stdout_bytes);
  divisor_ = state.divisor;
  gate_open_ = state.gate_open;
  idle_points_ = state.idle_points;
  idle_jumps_ = state.idle_jumps;
  only_key_reads_ = state.only_key_reads;
  waits_for_key_ = state.waits_for_key;
  screen_kept_ = state.screen_kept;
  std::memcpy(screen_at_idle_, state.screen_at_idle, kScreenBytes);
}
