// ResetSeat: the fresh row of a new life, and the shared step timer, sound
// queue and keyboard it restarts.
#include "game/state.h"

#include <string>

#include "console/devices.h"
#include "console/sound.h"
#include "support/fresh_program.h"

namespace {

using ResetSeatTest = FreshProgram;

// A seat in the middle of a stage: 3 invaders in the row and 5 to come.
SeatState SeatInPlay() {
  SeatState seat{};
  seat.Aim = 7;
  const char row[] = " 7 n4  ";  // Row[0] is not used
  for (int cell = 0; cell <= kRowCells; ++cell) seat.Row[cell] = row[cell];
  seat.Score = 1230;
  seat.Lives = 2;
  seat.Rank = 2;
  seat.DigitSum = 13;
  seat.UfoPending = true;
  seat.Hit = true;
  seat.Active = true;
  seat.ToCome = 5;
  seat.InRow = 3;
  seat.EntryCell = 5;
  seat.Shots = 17;
  seat.Handicap = true;
  seat.SlowPhase = false;
  return seat;
}

TEST_F(ResetSeatTest, EmptiesTheRowAndGivesItsInvadersBack) {
  for (SeatState& seat : Seats) seat = SeatInPlay();
  Game.Round = 0;
  ResetSeat(2);

  const SeatState& s = Seats[2];
  EXPECT_EQ(std::string(s.Row + 1, kRowCells), "      ");
  EXPECT_EQ(s.ToCome, 8);
  EXPECT_EQ(s.InRow, 0);
  EXPECT_EQ(s.Aim, 1);
  EXPECT_FALSE(s.Hit);
  EXPECT_TRUE(s.SlowPhase);
  EXPECT_EQ(s.EntryCell, 6);

  // A life lost keeps what the seat has earned and used this stage.
  const SeatState before = SeatInPlay();
  EXPECT_EQ(s.Lives, before.Lives);
  EXPECT_EQ(s.Score, before.Score);
  EXPECT_EQ(s.Shots, before.Shots);
  EXPECT_EQ(s.DigitSum, before.DigitSum);
  EXPECT_EQ(s.UfoPending, before.UfoPending);
  EXPECT_EQ(s.Active, before.Active);
  EXPECT_EQ(s.Handicap, before.Handicap);
  EXPECT_EQ(s.Rank, before.Rank);

  for (const int other : {1, 3, 4}) {
    EXPECT_EQ(std::string(Seats[other].Row + 1, kRowCells), "7 n4  ") << other;
    EXPECT_EQ(Seats[other].InRow, 3) << other;
    EXPECT_TRUE(Seats[other].Hit) << other;
  }
}

TEST_F(ResetSeatTest, EntryCellFollowsTheRoundParity) {
  const std::pair<int16_t, int16_t> cases[] = {{0, 6}, {1, 5}, {2, 6}, {3, 5}, {10, 6}, {11, 5}};
  for (const auto& [round, entry_cell] : cases) {
    Game.Round = round;
    Seats[1].EntryCell = 0;
    ResetSeat(1);
    EXPECT_EQ(Seats[1].EntryCell, entry_cell) << "round " << round;
  }
}

TEST_F(ResetSeatTest, RestartsTheStepTimerAndClearsQueueAndKeys) {
  StartInterval();
  for (int tick = 0; tick < 15; ++tick) sim.AdvanceOneTick();
  PostUfoSweep();
  sim.TypeBytes("QW\x1B");

  ResetSeat(1);
  EXPECT_EQ(sim.KeysWaiting(), 0u);
  for (const uint16_t entry : SoundQueue.Entries) EXPECT_EQ(entry, 0);
  EXPECT_EQ(SoundQueue.LastStepTick, ReadTicks());
  EXPECT_TRUE(sim.SpeakerCalls().empty());

  // A full delay from the reset, not from the first StartInterval.
  int ticks = 0;
  while (!IntervalElapsed(22)) {
    sim.AdvanceOneTick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 22);
}

}  // namespace

namespace {

// Entries of the symbol tables from 1; one outside a table is a blank
// rather than a byte from beyond it (a life count of 0 or -1, an aim past
// the UFO).
TEST(SymbolAtTest, EntriesFromOneAndBlanksOutsideTheTable) {
  struct Case {
    std::string_view table;
    int entry;
    char symbol;
  };
  const Case cases[] = {
      {AimSymbols, 1, '0'},    {AimSymbols, 10, '9'},   {AimSymbols, kAimUfo, 'n'},
      {AimSymbols, 12, ' '},   {AimSymbols, 0, ' '},    {AimSymbols, -1, ' '},
      {LifeSymbols, 1, '-'},   {LifeSymbols, 3, '*'},   {LifeSymbols, 4, ' '},
      {LifeSymbols, 0, ' '},   {LifeSymbols, -32768, ' '}, {LifeSymbols, 32767, ' '},
      {"", 1, ' '},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SymbolAt(c.table, c.entry), c.symbol) << c.table << " entry " << c.entry;
  }
}

}  // namespace
