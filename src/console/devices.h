// The clock, the keyboard and the speaker: the program's only sense of time,
// its only key input and its only sound.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/machine.h"
#include "pc/pc_keys.h"

// The step timer of the play loop.
struct IntervalTimer {
  uint16_t IntervalMark;  // reading at which the interval began
  uint16_t LastReading;   // reading seen by the previous call
  uint16_t WrapCount;     // readings lower than the one before, since the mark
};
extern IntervalTimer Interval;

// The low 16 bits of the BIOS tick count.
uint16_t ReadTicks();

void StartInterval();
// True once n ticks have passed since the interval began; then the next
// interval begins at this reading (lateness is not made up).
bool IntervalElapsed(uint16_t n);

// Busy waits of n ticks; the second discards type-ahead first and ends early
// on ESC.
void WaitTicks(uint16_t n);
void WaitTicksOrEsc(uint16_t n);

// One key byte without waiting (0 for none), and the type-ahead flush.
uint8_t PollKey();
void FlushKeys();

// A key byte with the letters a to z made capitals; every other byte as it
// is. Each caller decides whether to fold case.
uint8_t UpperCaseKey(uint8_t key);

// The speaker: divisor for channel 2 (tone 1,193,182 / d Hz), and the gate.
void SetTone(uint16_t divisor);
void SpeakerOn();
void SpeakerOff();

// The DOS time of day, for seeding the random digits.
TimeOfDay GetTime();

// Whether the machine holds the program's file writes now (it is running
// again ticks whose writes were made); false with no machine attached.
bool FileWritesHeld();

// Standard output (the banner line), and the end of the process with an
// exit code.
void WriteStdout(std::string_view bytes);
[[noreturn]] void EndProcess(int code);
