// Sound effects and the sound queue, built on SetTone, SpeakerOn and
// SpeakerOff.
#include "console/sound.h"

#include "console/devices.h"

SoundQueueRecord SoundQueue;

// Index: 0 none, then the keys of ToneKeys: G4 A4 B4 C5 D5 E5 F5 G5 A5 B5 C6 D6.
const uint16_t ToneTable[kToneCount] = {
    0,     // any other character
    3044,  // "0" G4
    2712,  // "." A4
    2416,  // "=" B4
    2280,  // "1" C5
    2032,  // "2" D5
    1810,  // "3" E5
    1708,  // "4" F5
    1522,  // "5" G5
    1356,  // "6" A5
    1208,  // "7" B5
    1140,  // "8" C6
    1016,  // "9" D6
};
static_assert(ToneKeys.size() + 1 == kToneCount);

uint16_t ToneForKey(uint8_t key) {
  const size_t index = ToneKeys.find(static_cast<char>(key));
  return index == std::string_view::npos ? 0 : ToneTable[index + 1];
}

namespace {

constexpr uint16_t kToneBuzz = 1522;
constexpr uint16_t kToneBeep = 1024;
constexpr uint16_t kToneLow = 2048;
constexpr uint16_t kToneHigh = 530;
constexpr uint16_t kToneHit = 1024;
constexpr uint16_t kToneMiss = 2280;
constexpr uint16_t kToneStepEven = 16384;
constexpr uint16_t kToneStepOdd = 12288;

// The steps of every blocking effect: a wait that discards type-ahead and
// ends early on ESC, a tone set whatever the gate, the gate opened only when
// wanted and always closed.
void Wait(uint16_t ticks) { WaitTicksOrEsc(ticks); }
void On(bool gate) {
  if (gate) SpeakerOn();
}
void Off() { SpeakerOff(); }

}  // namespace

void SoundBuzz(bool gate) {
  Wait(1);
  SetTone(kToneBuzz);
  On(gate);
  Wait(20);
  Off();
}

void SoundStageClear(bool gate) {
  Wait(1);
  SetTone(kToneBeep);
  On(gate);
  Wait(1);
  Off();
  Wait(3);
  for (int i = 0; i < 3; ++i) {
    On(gate);
    Wait(6);
    Off();
    Wait(3);
  }
  On(gate);
  Wait(3);
  Off();
}

void SoundGameEnd(bool gate) {
  Wait(1);
  for (int i = 0; i < 3; ++i) {
    SetTone(kToneHigh);
    On(gate);
    Wait(5);
    Off();
    Wait(3);
    SetTone(kToneBuzz);
    On(gate);
    Wait(3);
    Off();
    Wait(1);
  }
}

void SoundStart(bool gate) {
  Wait(1);
  SetTone(kToneBeep);
  On(gate);
  Wait(1);
  Off();
}

void SoundPause(bool gate) {
  Wait(1);
  SetTone(kToneLow);
  On(gate);
  Wait(1);
  Off();
  SetTone(kToneBeep);
  On(gate);
  Wait(1);
  Off();
}

void SoundResume(bool gate) {
  Wait(1);
  SetTone(kToneBeep);
  On(gate);
  Wait(1);
  Off();
  SetTone(kToneLow);
  On(gate);
  Wait(1);
  Off();
}

void PostHitTone() { SoundQueue.Entries[2] = kToneHit; }

void PostMissTone() { SoundQueue.Entries[2] = kToneMiss; }

void PostStepTone(int16_t parity) {
  SoundQueue.Entries[2] = parity == 0 ? kToneStepEven : kToneStepOdd;
}

void PostUfoSweep() {
  for (int i = 0; i <= 5; ++i) SoundQueue.Entries[2 + i] = static_cast<uint16_t>(530 + 32 * i);
}

void StepSoundQueue(bool gate) {
  const uint16_t reading = ReadTicks();
  if (reading == SoundQueue.LastStepTick) return;
  SoundQueue.LastStepTick = reading;
  uint16_t* entry = SoundQueue.Entries;
  for (int k = 0; k < kSoundQueueLength - 1; ++k) entry[k] = entry[k + 1];
  entry[kSoundQueueLength - 1] = 0;
  if (entry[0] != entry[1]) SetTone(entry[1]);
  if (gate && entry[0] == 0 && entry[1] != 0) SpeakerOn();
  if (entry[0] != 0 && entry[1] == 0) SpeakerOff();
}

void ClearSoundQueue() {
  for (uint16_t& entry : SoundQueue.Entries) entry = 0;
  SoundQueue.LastStepTick = ReadTicks();
}

void PlayDigits(std::string_view text) {
  WaitTicks(1);
  bool low_octave = false;
  for (const char ch : text) {
    if (ch == '-') {
      low_octave = true;
    } else if (ch == '.') {
      WaitTicks(1);
    } else if (ch != ' ') {
      uint16_t divisor = ToneForKey(static_cast<uint8_t>(ch));
      if (low_octave) divisor = static_cast<uint16_t>(divisor * 2);
      SetTone(divisor);
      SpeakerOn();
      WaitTicks(1);
      SpeakerOff();
    }
  }
}
