// Clock, keyboard and speaker services on the attached machine.
#include "console/devices.h"

#include <cstdlib>

#include "console/pc.h"

IntervalTimer Interval;

uint16_t ReadTicks() { return static_cast<uint16_t>(Pc().TickCount() & 0xFFFF); }

void StartInterval() {
  const uint16_t reading = ReadTicks();
  Interval.IntervalMark = reading;
  Interval.LastReading = reading;
  Interval.WrapCount = 0;
}

bool IntervalElapsed(uint16_t n) {
  const uint16_t reading = ReadTicks();
  if (reading < Interval.LastReading) ++Interval.WrapCount;
  Interval.LastReading = reading;
  const int32_t elapsed =
      int32_t{reading} + 65536 * int32_t{Interval.WrapCount} - int32_t{Interval.IntervalMark};
  if (elapsed >= int32_t{n}) {
    Interval.IntervalMark = reading;
    Interval.WrapCount = 0;
    return true;
  }
  return false;
}

namespace {

// The shared loop of both waits. A reading below the start counts as the
// passage from 65,535 to 0 (or the midnight drop), once per wait.
void WaitUntilElapsed(uint16_t n, bool esc_ends_wait) {
  int32_t start = ReadTicks();
  if (esc_ends_wait) FlushKeys();
  bool adjusted = false;
  for (;;) {
    const int32_t reading = ReadTicks();
    if (!adjusted && reading < start) {
      start -= 65536;
      adjusted = true;
    }
    if (reading >= start + int32_t{n}) return;
    if (esc_ends_wait && PollKey() == kKeyEsc) return;
  }
}

}  // namespace

void WaitTicks(uint16_t n) { WaitUntilElapsed(n, false); }

void WaitTicksOrEsc(uint16_t n) { WaitUntilElapsed(n, true); }

uint8_t PollKey() { return Pc().ReadKeyByte(); }

void FlushKeys() { Pc().FlushKeyboard(); }

uint8_t UpperCaseKey(uint8_t key) {
  return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 'a' + 'A') : key;
}

void SetTone(uint16_t divisor) { Pc().SetSpeakerDivisor(divisor); }

void SpeakerOn() { Pc().SetSpeakerGate(true); }

void SpeakerOff() { Pc().SetSpeakerGate(false); }

TimeOfDay GetTime() { return Pc().GetTimeOfDay(); }

bool FileWritesHeld() { return AttachedMachine != nullptr && Pc().FileWritesHeld(); }

void WriteStdout(std::string_view bytes) { Pc().WriteStdout(bytes); }

void EndProcess(int code) {
  Pc().EndProcess(code);
  std::abort();  // not reached: the machine ends the process
}
