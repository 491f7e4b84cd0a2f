// The game's data: one SeatState per seat, the game-wide GameState, and the
// game's constant tables.
#pragma once

#include <cstdint>
#include <string_view>

#include "glyphs/seats.h"

inline constexpr int kRowCells = 6;
inline constexpr int kStageCount = 9;

struct SeatState {
  int16_t Aim;              // 1..11, index into AimSymbols
  char Row[kRowCells + 1];  // cells 1..6 (Row[0] unused); cell 1 is the exit
  int32_t Score;
  int16_t Lives;
  int16_t Rank;
  int16_t DigitSum;
  bool UfoPending;
  bool Hit;
  bool Active;
  int16_t ToCome;
  int16_t InRow;
  int16_t EntryCell;  // 6 in even rounds, 5 in odd rounds
  int16_t Shots;
  bool Handicap;
  bool SlowPhase;
};

struct GameState {
  int16_t PlayerCount;  // 0 selects the calculator
  bool ContestMode;
  bool SoundOn;
  int16_t Round;  // from 0
  int16_t Stage;  // 1..9
  int16_t StageDelay;
  int16_t SeatsActive;
  int16_t EndThreshold;
  bool GameOver;
  int32_t HighScore;
};

// Seats are numbered 1 to 4; Seats[0] is not used.
extern SeatState Seats[kSeatCount + 1];
extern GameState Game;

// A cell of a row that holds no invader.
inline constexpr char kEmptyCell = ' ';
// The smiley: a seat still in the game at the end, or the seat that cleared
// a stage.
inline constexpr char kSmiley = '\x01';

// Entry k (from 1) is the symbol of Aim k; entry n + 1 is the digit n.
inline constexpr std::string_view AimSymbols = "0123456789n";
inline constexpr int kAimUfo = 11;
// Entry Lives (from 1) is the life symbol.
inline constexpr std::string_view LifeSymbols = "-=*";

// Ticks between two steps of the rows, by stage (entry 0 unused).
inline constexpr int16_t StageDelays[kStageCount + 1] = {0, 22, 20, 18, 16, 14, 12, 10, 8, 6};

// The 1-based entry of a table of symbols; an entry outside the table is a
// blank, which shows nothing and keeps the panel's positions.
inline char SymbolAt(std::string_view table, int entry) {
  if (entry < 1 || static_cast<size_t>(entry) > table.size()) return ' ';
  return table[static_cast<size_t>(entry - 1)];
}

// Empties a seat's row for a new life, gives its invaders back to ToCome,
// and restarts the shared step timer and sound queue.
void ResetSeat(int16_t seat);
