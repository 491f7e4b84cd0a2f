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
constexpr uint16_t kUfoSweepBase = 530;
constexpr uint16_t kUfoSweepStep = 32;
constexpr int kUfoSweepTicks = 6;

// One step of a blocking effect: a tone set first when it is not 0 (whatever
// the gate), then with sounding true the gate opened (when sound is wanted)
// for `ticks` and always closed, or else a rest of `ticks` with the gate
// left as it is. Every wait discards type-ahead and ends early on ESC.
struct EffectStep {
  uint16_t tone;
  bool sounding;
  uint16_t ticks;
};

constexpr EffectStep kRest1{0, false, 1};

constexpr EffectStep kBuzzSteps[] = {
    // tone      sounding  ticks
    kRest1,
    {kToneBuzz,  true,     20},
};

constexpr EffectStep kStageClearSteps[] = {
    // tone      sounding  ticks
    kRest1,
    {kToneBeep,  true,     1},
    {0,          false,    3},
    {0,          true,     6},
    {0,          false,    3},
    {0,          true,     6},
    {0,          false,    3},
    {0,          true,     6},
    {0,          false,    3},
    {0,          true,     3},
};

constexpr EffectStep kGameEndSteps[] = {
    // tone      sounding  ticks
    kRest1,
    {kToneHigh,  true,     5},
    {0,          false,    3},
    {kToneBuzz,  true,     3},
    {0,          false,    1},
    {kToneHigh,  true,     5},
    {0,          false,    3},
    {kToneBuzz,  true,     3},
    {0,          false,    1},
    {kToneHigh,  true,     5},
    {0,          false,    3},
    {kToneBuzz,  true,     3},
    {0,          false,    1},
};

constexpr EffectStep kStartSteps[] = {
    // tone      sounding  ticks
    kRest1,
    {kToneBeep,  true,     1},
};

constexpr EffectStep kPauseSteps[] = {
    // tone      sounding  ticks
    kRest1,
    {kToneLow,   true,     1},
    {kToneBeep,  true,     1},
};

constexpr EffectStep kResumeSteps[] = {
    // tone      sounding  ticks
    kRest1,
    {kToneBeep,  true,     1},
    {kToneLow,   true,     1},
};

template <size_t N>
void PlayEffect(const EffectStep (&steps)[N], bool gate) {
  for (const EffectStep& step : steps) {
    if (step.tone != 0) SetTone(step.tone);
    if (step.sounding && gate) SpeakerOn();
    WaitTicksOrEsc(step.ticks);
    if (step.sounding) SpeakerOff();
  }
}

}  // namespace

void SoundBuzz(bool gate) { PlayEffect(kBuzzSteps, gate); }

void SoundStageClear(bool gate) { PlayEffect(kStageClearSteps, gate); }

void SoundGameEnd(bool gate) { PlayEffect(kGameEndSteps, gate); }

void SoundStart(bool gate) { PlayEffect(kStartSteps, gate); }

void SoundPause(bool gate) { PlayEffect(kPauseSteps, gate); }

void SoundResume(bool gate) { PlayEffect(kResumeSteps, gate); }

void PostHitTone() { SoundQueue.Entries[kSlotNext] = kToneHit; }

void PostMissTone() { SoundQueue.Entries[kSlotNext] = kToneMiss; }

void PostStepTone(int16_t parity) {
  SoundQueue.Entries[kSlotNext] = parity == 0 ? kToneStepEven : kToneStepOdd;
}

// Six rising tones, one a tick from the next.
void PostUfoSweep() {
  static_assert(kSlotNext + kUfoSweepTicks <= kSoundQueueLength);
  for (int i = 0; i < kUfoSweepTicks; ++i) {
    SoundQueue.Entries[kSlotNext + i] = static_cast<uint16_t>(kUfoSweepBase + kUfoSweepStep * i);
  }
}

void StepSoundQueue(bool gate) {
  const uint16_t reading = ReadTicks();
  if (reading == SoundQueue.LastStepTick) return;
  SoundQueue.LastStepTick = reading;
  uint16_t* entry = SoundQueue.Entries;
  for (int k = 0; k < kSoundQueueLength - 1; ++k) entry[k] = entry[k + 1];
  entry[kSoundQueueLength - 1] = 0;
  const uint16_t ended = entry[kSlotEnded];
  const uint16_t now = entry[kSlotNow];
  if (ended != now) SetTone(now);
  if (gate && ended == 0 && now != 0) SpeakerOn();
  if (ended != 0 && now == 0) SpeakerOff();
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
