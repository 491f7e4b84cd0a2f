// The players of one soak game: its setup and a random key stream drawn from
// a generator seeded with the seed and the game's number, so that a failing
// game repeats exactly. Most presses follow the seats' records (fire when
// the aim shows an invader of the row, else turn the aim); the rest are wrong keys,
// noise, extended keys and now and then ESC.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "game/state.h"

struct SoakSetup {
  int16_t players;
  bool contest;
  bool sound;
  bool handicap[kSeatCount + 1];  // seats 1..4
  uint32_t start_ticks;           // the clock at the start, ticks since midnight
  int skill_percent;              // how many presses are the right one
  uint64_t press_every_ticks;     // the time between two presses
  uint64_t play_ticks;            // after this the players press nothing more
};

class SoakPlayers {
 public:
  SoakPlayers(uint64_t seed, uint64_t game);

  const SoakSetup& Setup() const { return setup_; }

  // The keys typed at an idle moment `tick` ticks into the game, read from
  // the seats' records as they stand; often none.
  std::string KeysAt(uint64_t tick);

  // An answer to a Y/N prompt: yes ("Y" or "y") for yes_percent of the
  // answers, otherwise no ("N", "n" or ESC).
  char Answer(int yes_percent);

  // A random number from 0 to n - 1.
  uint64_t Below(uint64_t n) { return random_() % n; }

 private:
  std::string Press();
  char SeatKey(int16_t seat);
  char CaseOfTheMoment(char key);

  std::mt19937_64 random_;
  SoakSetup setup_{};
  uint64_t next_press_tick_ = 0;
  int16_t next_seat_ = 1;
};
