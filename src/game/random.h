// The pseudo-random digits of entering invaders: SplitMix64, seeded from the
// time of day before every game, so a given start time repeats exactly.
#pragma once

#include <cstdint>

struct RandomState {
  uint64_t State;  // advanced by a fixed step before every draw
};
extern RandomState Random;

// The next 64-bit draw of the generator.
uint64_t NextRandom();

// A draw turned into a digit 0..9. Draws in the top few values, past the
// last whole multiple of 10, would favour the low digits: they give false
// and the caller draws again.
bool DigitFromDraw(uint64_t draw, int16_t& digit);

// A digit 0..9, each exactly equally likely.
int16_t RandomDigit();
