// The program's sounds: six blocking effects, the per-tick sound queue of the
// game, and the digit notes of the calculator and the menu.
#pragma once

#include <cstdint>
#include <string_view>

// The queue of tones, one entry per tick: entry 0 the tick just ended,
// entry 1 the tick now running, 2..8 the ticks to come; 0 is silence.
inline constexpr int kSoundQueueLength = 9;
inline constexpr int kSlotEnded = 0;  // the tick just ended
inline constexpr int kSlotNow = 1;    // the tick now running
inline constexpr int kSlotNext = 2;   // the next tick, where sounds are posted
struct SoundQueueRecord {
  uint16_t Entries[kSoundQueueLength];
  uint16_t LastStepTick;  // reading at which the queue last advanced
};
extern SoundQueueRecord SoundQueue;

// The note keys: a character's 1-based position in ToneKeys is its index
// into ToneTable; a character not in it has index 0 (no note).
inline constexpr std::string_view ToneKeys = "0.=123456789";
inline constexpr int kToneCount = 13;
extern const uint16_t ToneTable[kToneCount];

// The divisor of a key's note; 0 for a character without one.
uint16_t ToneForKey(uint8_t key);

// Blocking effects; gate false plays them silently with the same timing.
void SoundBuzz(bool gate);
void SoundStageClear(bool gate);
void SoundGameEnd(bool gate);
void SoundStart(bool gate);
void SoundPause(bool gate);
void SoundResume(bool gate);

// Posts into the queue; none of them touches the speaker.
void PostHitTone();
void PostMissTone();
void PostStepTone(int16_t parity);
void PostUfoSweep();

// Advances the queue once per new tick reading and drives the speaker to
// match; the gate is opened only when gate is true (the game's sound choice).
void StepSoundQueue(bool gate);
void ClearSoundQueue();

// Plays a formatted number as one-tick notes ("-" lowers the rest an octave,
// "." is a silent tick, " " is skipped).
void PlayDigits(std::string_view text);
