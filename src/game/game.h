// The game: stages and ranking, aiming and shooting, the play loop and the
// game end.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/machine.h"

// Seeds the random digits from the time of day; called before every game.
void SeedRandom(const TimeOfDay& time);

// Advances to the next stage with its interlude and refills the seats.
void NextStage();

// Runs one game; returns the answer to " Try Again?(Y/N)".
bool PlayLoop();
