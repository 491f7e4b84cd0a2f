// SplitMix64: a fixed step and a mixing function over 64 bits of state.
// Every seed, 0 included, gives a full-period sequence.
#include "game/random.h"

#include <limits>

#include "game/game.h"

RandomState Random;

namespace {

constexpr uint64_t kStep = 0x9E3779B97F4A7C15u;
constexpr uint64_t kMix1 = 0xBF58476D1CE4E5B9u;
constexpr uint64_t kMix2 = 0x94D049BB133111EBu;

// Draws at or above this would make 0..5 come up once more than 6..9.
constexpr uint64_t kDrawLimit = std::numeric_limits<uint64_t>::max() / 10 * 10;

}  // namespace

void SeedRandom(const TimeOfDay& time) {
  // The hundredths of a second since midnight: each moment its own seed.
  Random.State = ((uint64_t{time.hours} * 60u + time.minutes) * 60u + time.seconds) * 100u +
                 time.hundredths;
}

uint64_t NextRandom() {
  Random.State += kStep;
  uint64_t z = Random.State;
  z = (z ^ (z >> 30)) * kMix1;
  z = (z ^ (z >> 27)) * kMix2;
  return z ^ (z >> 31);
}

bool DigitFromDraw(uint64_t draw, int16_t& digit) {
  if (draw >= kDrawLimit) return false;
  digit = static_cast<int16_t>(draw % 10);
  return true;
}

int16_t RandomDigit() {
  int16_t digit = 0;
  while (!DigitFromDraw(NextRandom(), digit)) {
  }
  return digit;
}
