// Aiming and shooting: one polled key turns a seat's aim or fires it at the
// matching invader nearest the exit; UFO hits send attackers in contest mode.
#include "console/devices.h"
#include "console/sound.h"
#include "game/game.h"
#include "game/state.h"
#include "glyphs/panels.h"

namespace {

constexpr char kAttacker = 'u';
constexpr int32_t kUfoPoints = 300;
constexpr int32_t kPointsPerCell = 10;

// The lowest-numbered cell holding the symbol, 0 when there is none.
int FindCell(const SeatState& seat, char symbol) {
  for (int cell = 1; cell <= kRowCells; ++cell) {
    if (seat.Row[cell] == symbol) return cell;
  }
  return 0;
}

// Takes out the content of a cell: the cells between the exit and it move
// one cell back, and the exit cell is left empty.
void RemoveCell(SeatState& seat, int cell) {
  for (int e = cell; e >= 2; --e) seat.Row[e] = seat.Row[e - 1];
  seat.Row[1] = kEmptyCell;
}

// Contest mode: seat s has shot a UFO. It loses its attacker nearest the
// exit; every other seat is pushed one cell towards its exit with a new
// attacker at its entry, or is hit if its exit cell is occupied.
void SendAttackers(int16_t s) {
  for (int16_t t = 1; t <= Game.PlayerCount; ++t) {
    SeatState& seat = Seats[t];
    if (t == s) {
      const int cell = FindCell(seat, kAttacker);
      if (cell != 0) RemoveCell(seat, cell);
    } else if (seat.Row[1] != kEmptyCell) {
      seat.Hit = true;
    } else if (seat.Active) {
      for (int cell = 1; cell < seat.EntryCell; ++cell) seat.Row[cell] = seat.Row[cell + 1];
      seat.Row[seat.EntryCell] = kAttacker;
    }
  }
}

// A digit hit adds the digit to DigitSum; every non-zero multiple of 10
// earns the next entering invader as a UFO.
void AddToDigitSum(SeatState& seat, int16_t digit) {
  seat.DigitSum = static_cast<int16_t>(seat.DigitSum + digit);
  if (seat.DigitSum != 0 && seat.DigitSum % 10 == 0) {
    seat.DigitSum = 0;
    seat.UfoPending = true;
  }
}

void FireShot(int16_t s) {
  SeatState& seat = Seats[s];
  --seat.Shots;
  const int cell = FindCell(seat, SymbolAt(AimSymbols, seat.Aim));
  if (cell == 0) {
    PostMissTone();
    return;
  }
  --seat.InRow;
  RemoveCell(seat, cell);
  if (seat.Aim == kAimUfo) {
    // A UFO pays the same in every round.
    PostUfoSweep();
    seat.Score += kUfoPoints + kPointsPerCell * cell;
    if (Game.ContestMode) SendAttackers(s);
  } else {
    PostHitTone();
    AddToDigitSum(seat, static_cast<int16_t>(seat.Aim - 1));
    seat.Score += kPointsPerCell * cell * (1 + Game.Round % 2);
  }
}

bool KeyIn(std::string_view keys, uint8_t key) {
  return keys.find(static_cast<char>(key)) != std::string_view::npos;
}

}  // namespace

void HandleKey(uint8_t key) {
  key = UpperCaseKey(key);
  const int16_t players = Game.PlayerCount;
  for (int16_t s = 1; s <= players; ++s) {
    SeatState& seat = Seats[s];
    if (!seat.Active || seat.Hit) continue;
    if (KeyIn(AimKeys[players][s], key)) seat.Aim = static_cast<int16_t>(seat.Aim % kAimUfo + 1);
    if (KeyIn(FireKeys[players][s], key)) FireShot(s);
    // Out of shots with invaders left: the seat's hit in this pass
    // eliminates it, whatever lives it had.
    if (seat.Shots <= 0 && (seat.ToCome != 0 || seat.InRow != 0)) {
      seat.Hit = true;
      seat.Lives = 0;
    }
  }
}
