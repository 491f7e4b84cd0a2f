// The idleness rule every machine shares, and the BIOS clock arithmetic.
#include "pc/machine.h"

#include <algorithm>

TimeOfDay TimeOfDayForTicks(uint32_t ticks_since_midnight) {
  const uint64_t hundredths =
      uint64_t{ticks_since_midnight} * 65536u * 100u / kPitHz;
  TimeOfDay time{};
  time.hours = static_cast<uint8_t>(hundredths / 360000u % 24u);
  time.minutes = static_cast<uint8_t>(hundredths / 6000u % 60u);
  time.seconds = static_cast<uint8_t>(hundredths / 100u % 60u);
  time.hundredths = static_cast<uint8_t>(hundredths % 100u);
  return time;
}

uint32_t TicksForTimeOfDay(const TimeOfDay& time) {
  const uint64_t hundredths = uint64_t{time.hours} * 360000u +
                              uint64_t{time.minutes} * 6000u +
                              uint64_t{time.seconds} * 100u + time.hundredths;
  const uint64_t ticks = hundredths * kPitHz / 6553600u;
  // The BIOS day ends a little before 24:00:00.00 at this rate: the last
  // hundredths of the day still belong to its last tick, not to the next day.
  return static_cast<uint32_t>(std::min<uint64_t>(ticks, kTicksPerDay - 1));
}

TimeOfDay FirstTimeOfDayInTick(uint32_t ticks_since_midnight) {
  // The first hundredth at or after the tick's start, rounded up.
  const uint64_t ticks = ticks_since_midnight % kTicksPerDay;
  const uint64_t hundredths = (ticks * 6553600u + kPitHz - 1) / kPitHz;
  TimeOfDay time{};
  time.hours = static_cast<uint8_t>(hundredths / 360000u);
  time.minutes = static_cast<uint8_t>(hundredths / 6000u % 60u);
  time.seconds = static_cast<uint8_t>(hundredths / 100u % 60u);
  time.hundredths = static_cast<uint8_t>(hundredths % 100u);
  return time;
}

Machine::Machine() {
  for (int offset = 0; offset < kScreenBytes; offset += 2) {
    screen_[offset] = 0x00;
    screen_[offset + 1] = 0x07;
  }
}

void Machine::SaveBase(BaseState& state) const {
  std::copy(screen_, screen_ + kScreenBytes, state.screen);
  state.video_mode = video_mode_;
  state.cursor_shape = cursor_shape_;
  state.last_tick_count = last_tick_count_;
  state.empty_reads = empty_reads_;
}

void Machine::RestoreBase(const BaseState& state) {
  std::copy(state.screen, state.screen + kScreenBytes, screen_);
  video_mode_ = state.video_mode;
  cursor_shape_ = state.cursor_shape;
  last_tick_count_ = state.last_tick_count;
  empty_reads_ = state.empty_reads;
}

void Machine::NoteEmptyRead() {
  if (++empty_reads_ >= kIdleReads) {
    empty_reads_ = 0;
    GoIdle();
  }
}

// A read that finds the program idle returns what it found; time moves on
// only after it, so that a reading which starts a wait or an interval is
// always the present one.
uint32_t Machine::TickCount() {
  const uint32_t now = CurrentTickCount();
  const bool unchanged = now == last_tick_count_;
  last_tick_count_ = now;
  if (unchanged) {
    NoteEmptyRead();
  } else {
    empty_reads_ = 0;
  }
  return now;
}

uint8_t Machine::ReadKeyByte() {
  uint8_t byte = 0;
  if (TakeKeyByte(byte)) {
    empty_reads_ = 0;
    return byte;
  }
  NoteEmptyRead();
  return 0;
}
