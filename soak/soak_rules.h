// The rules a game's records keep while the play loop runs, as the soak
// checks them: some hold at every look at the clock, more at every poll of
// the keyboard. Each check gives what broke, or an empty text.
#pragma once

#include <cstdint>
#include <string>

#include "game/state.h"
#include "pc/machine.h"

// Rules that hold at every moment of a game, in the middle of a pass too:
// counters in range, rows of known symbols and empty beyond the entry cell,
// lives 1 to 3 for an active seat unless it is being hit, eliminated seats
// empty. Two rules wait for a key poll: between a stage's refill and the
// resets after it InRow and the rows disagree for a moment, and an
// eliminated seat's reset comes before SeatsActive drops. Neither moment
// polls the keyboard.
std::string BrokenAtAnyMoment();

// Rules that hold whenever the program polls the keyboard (in a pass, in a
// blocking wait, at a prompt): everything above, and an active seat's InRow
// equals the digit and UFO cells of its row, SeatsActive counts the active
// seats, and too few of them means GameOver.
std::string BrokenAtKeyPoll();

// Scores only rise within a game. `seen` holds the scores of seats 1..4 as
// last looked at and is brought up to date.
std::string BrokenScores(int32_t (&seen)[kSeatCount + 1]);

// Nothing is drawn outside the top-left 40 by 16 cells: every other cell of
// the screen still holds 0x00 in the normal attribute, as ClearScreen left it.
std::string BrokenOutsideWindow(const Machine& machine);
