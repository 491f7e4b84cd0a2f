// The seats around the machine: one to four players, each with a panel of
// the board and keys of its own.
#pragma once

// Seats are numbered 1 to kSeatCount.
inline constexpr int kSeatCount = 4;
