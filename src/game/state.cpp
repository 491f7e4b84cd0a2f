// The game's records and the seat reset.
#include "game/state.h"

#include "console/devices.h"
#include "console/sound.h"

SeatState Seats[kSeatCount + 1];
GameState Game;

void ResetSeat(int16_t seat) {
  SeatState& s = Seats[seat];
  s.SlowPhase = true;
  for (int cell = 1; cell <= kRowCells; ++cell) s.Row[cell] = kEmptyCell;
  s.EntryCell = static_cast<int16_t>(6 - Game.Round % 2);
  // The invaders wiped from the row count as still to come: 9 to come and 3 in the row give 12.
  // InRow is cleared only afterwards.
  s.ToCome = static_cast<int16_t>(s.ToCome + s.InRow);
  s.InRow = 0;
  s.Aim = 1;
  s.Hit = false;
  StartInterval();
  ClearSoundQueue();
  FlushKeys();
}
