// The soak's rules must catch what they are there for: each broken record
// below is flagged, and the moments a rule allows (a hit seat at 0 lives,
// InRow behind its row between a refill and the resets) are not.
#include <functional>
#include <string>

#include "support/fresh_program.h"
#include "game/state.h"
#include "soak/soak_rules.h"

namespace {

// The tests call SetUpGame themselves, since the table of cases needs it again before each change.
// The records it makes must pass both checks, or a flagged case would say nothing about its own
// change.
class SoakRulesTest : public FreshProgram {
 protected:
  // Two players in stage 3 of round 1: seat 1 with three invaders and an
  // attacker, seat 2 eliminated.
  void SetUpGame() {
    Game.PlayerCount = 2;
    Game.Stage = 3;
    // The delay is checked against the table entry for the stage, so the two have to be set
    // together.
    Game.StageDelay = StageDelays[3];
    Game.SeatsActive = 1;
    Game.EndThreshold = 1;
    // One active seat is not above an EndThreshold of 1, so the key poll rule demands GameOver.
    // The case that clears it relies on these numbers.
    Game.GameOver = true;
    for (int16_t s = 1; s <= 2; ++s) {
      SeatState& seat = Seats[s];
      // Blanking the whole row also takes back a symbol that an earlier case wrote, such as the
      // '5' in seat 2.
      for (int cell = 1; cell <= kRowCells; ++cell) seat.Row[cell] = ' ';
      seat.Aim = 1;
      seat.EntryCell = 6;
      seat.Shots = 12;
    }
    SeatState& one = Seats[1];
    // Cells 2, 5 and 6 hold the invaders and cell 3 the attacker. Cell 6 is taken on purpose:
    // moving EntryCell to 5 is then enough to break the row.
    const std::string row = " 4u n7";
    for (int cell = 1; cell <= kRowCells; ++cell) one.Row[cell] = row[static_cast<size_t>(cell - 1)];
    one.Active = true;
    one.Lives = 2;
    // InRow must match the 4, the n and the 7 of the row. With ToCome 9 the sum is 12, which
    // leaves room to raise InRow to 4 without breaking the limit of 16, while ToCome 14 makes 17.
    one.InRow = 3;
    one.ToCome = 9;
    Seats[2].Lives = 0;
    Seats[2].ToCome = 14;
  }
};

// A case broken at any moment must be marked broken at a key poll too, because BrokenAtKeyPoll
// starts with the other check. The reverse does not hold, and the cases marked false, true cover
// that difference.
struct RuleCase {
  const char* name;
  std::function<void()> change;
  bool broken_at_any_moment;
  bool broken_at_key_poll;
};

}  // namespace

TEST_F(SoakRulesTest, EachBrokenRecordIsFlaggedWhereTheRuleHolds) {
  const RuleCase cases[] = {
      // name                                   change                                                           any    poll
      {"the game as set up",                    [] {},                                                           false, false},
      {"InRow one above the row",               [] { Seats[1].InRow = 4; },                                      false, true},
      {"InRow zero after a refill, row full",   [] { Seats[1].InRow = 0; Seats[1].ToCome = 16; },                false, true},
      {"ToCome + InRow 17",                     [] { Seats[1].ToCome = 14; },                                    true,  true},
      {"ToCome below 0",                        [] { Seats[1].ToCome = -1; },                                    true,  true},
      {"active, not hit, no lives",             [] { Seats[1].Lives = 0; },                                      true,  true},
      {"active, not hit, four lives",           [] { Seats[1].Lives = 4; },                                      true,  true},
      {"hit at 0 lives before its reset",       [] { Seats[1].Hit = true; Seats[1].Lives = 0; },                 false, false},
      {"hit at -1 after running out of shots",  [] { Seats[1].Hit = true; Seats[1].Lives = -1; Seats[1].Shots = 0; }, false, false},
      {"hit at -1 with shots left",             [] { Seats[1].Hit = true; Seats[1].Lives = -1; },                true,  true},
      {"31 shots",                              [] { Seats[1].Shots = 31; },                                     true,  true},
      {"cell beyond entry cell 5",              [] { Seats[1].EntryCell = 5; },                                  true,  true},
      {"a cell of no symbol",                   [] { Seats[1].Row[2] = 'x'; },                                   true,  true},
      {"eliminated seat with an invader",       [] { Seats[2].Row[3] = '5'; },                                   true,  true},
      {"eliminated seat with a life",           [] { Seats[2].Lives = 1; },                                      true,  true},
      {"SeatsActive two with one active",       [] { Game.SeatsActive = 2; },                                   false, true},
      {"one seat left without GameOver",        [] { Game.GameOver = false; },                                   false, true},
      {"StageDelay of another stage",           [] { Game.StageDelay = 22; },                                    true,  true},
  };
  for (const RuleCase& c : cases) {
    SetUpGame();
    c.change();
    // Only whether something broke is compared, not which rule; the text printed on a failure
    // tells that.
    EXPECT_EQ(!BrokenAtAnyMoment().empty(), c.broken_at_any_moment) << c.name << ": " << BrokenAtAnyMoment();
    EXPECT_EQ(!BrokenAtKeyPoll().empty(), c.broken_at_key_poll) << c.name << ": " << BrokenAtKeyPoll();
  }
}

TEST_F(SoakRulesTest, ScoresMayOnlyRise) {
  SetUpGame();
  // Starting from zero lets the first look accept 120 and store it as the mark for the next one.
  int32_t seen[kSeatCount + 1] = {};
  Seats[1].Score = 120;
  EXPECT_EQ(BrokenScores(seen), "");
  EXPECT_EQ(seen[1], 120);
  // The same score again must pass, since most looks at the records find nothing new.
  Seats[1].Score = 120;
  EXPECT_EQ(BrokenScores(seen), "");
  // The fall is measured against the stored 120, so 110 is flagged although it is well above the
  // starting zero.
  Seats[1].Score = 110;
  EXPECT_NE(BrokenScores(seen), "");
}

TEST_F(SoakRulesTest, AnyCellOutsideTheWindowIsFlagged) {
  // The untouched screen must pass first, or the flags below could come from something other than
  // the written cell.
  EXPECT_EQ(BrokenOutsideWindow(sim), "");
  // The window's last cell is fair game; its neighbours to the right and
  // below are not, nor is an attribute alone.
  sim.WriteScreen(CellOffset(40, 16), 'x');
  // The attribute byte follows its character, and inside the window it may take any value as well.
  sim.WriteScreen(CellOffset(40, 16) + 1, 0xF0);
  EXPECT_EQ(BrokenOutsideWindow(sim), "");
  // The first two are character bytes just past the window's right and lower edges; the third is
  // an attribute byte far from it.
  for (const uint32_t offset : {CellOffset(41, 1), CellOffset(1, 17), CellOffset(80, 25) + 1}) {
    // Each offset gets its own machine, so that a cell written in an earlier turn cannot cause the
    // flag.
    SimMachine fresh;
    // 0x20 differs from both the cleared character 0x00 and the cleared attribute 0x07, so one
    // value serves all three offsets.
    fresh.WriteScreen(offset, 0x20);
    EXPECT_NE(BrokenOutsideWindow(fresh), "") << offset;
  }
}
