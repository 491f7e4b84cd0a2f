// Aiming and shooting: the aim order, the shot at the matching invader
// nearest the exit, scores, UFO earning, attackers, and the out-of-shots rule.
#include <string>
#include <vector>

#include "console/sound.h"
#include "game/game.h"
#include "game/state.h"
#include "game_fixture.h"

namespace {

// Tests here write seat state directly, send keys through HandleKey and read Seats and SoundQueue
// back, without running the play loop. Rows are strings of six cells: the first character is cell
// 1, the exit, and invaders move toward it. 'n' is the UFO, 'u' an attacker.
class AimShootTest : public GameFixture {
 protected:
  // Seats 1..players in play at the start of a stage, with empty rows.
  void SeatPlayers(int16_t players, bool contest = false, int16_t round = 0) {
    ChooseGame(players, contest);
    Game.Round = round;
    // Clears the whole array, not just the seats in play, because table tests call this once per
    // case and a leftover Score, Hit or DigitSum would spoil the next one.
    for (SeatState& seat : Seats) seat = {};
    for (int16_t s = 1; s <= players; ++s) {
      SeatState& seat = Seats[s];
      seat.Active = true;
      seat.Lives = 3;
      seat.Shots = 30;
      // Above zero, so that shooting the last invader in a row does not leave the seat with
      // nothing to come.
      seat.ToCome = 10;
      seat.Aim = 1;
      // Even rounds enter at cell 6 and odd rounds at cell 5.
      seat.EntryCell = static_cast<int16_t>(6 - round % 2);
      SetRow(s, "      ");
    }
  }

  // Sets a row and makes InRow match its digits and UFOs.
  static void PlaceRow(int16_t seat, std::string_view cells) {
    SetRow(seat, cells);
    int16_t invaders = 0;
    // The UFO counts as an invader but attackers do not: "u n   " gives InRow 1.
    for (const char c : cells) invaders = static_cast<int16_t>(invaders + (c != ' ' && c != 'u'));
    Seats[seat].InRow = invaders;
  }

  // Aims seat 1 of one player at a symbol, then fires with "O".
  static void AimAndFire(char symbol) {
    // Aim counts from 1, so '0' is Aim 1, '8' is Aim 9 and 'n' is Aim 11.
    Seats[1].Aim = static_cast<int16_t>(AimSymbols.find(symbol) + 1);
    HandleKey('O');
  }
};

}  // namespace

TEST_F(AimShootTest, AimRunsThroughTheDigitsAndTheUfoAndBackToZero) {
  SeatPlayers(1);
  std::string seen;
  // The symbol is read before each press, so twelve readings span eleven presses, just enough to
  // see the wrap from the UFO to "0".
  for (int press = 0; press < 12; ++press) {
    seen += SymbolAt(AimSymbols, Seats[1].Aim);
    HandleKey(press % 2 == 0 ? 'q' : 'S');  // aim keys in either case
  }
  EXPECT_EQ(seen, "0123456789n0");
  EXPECT_EQ(Seats[1].Shots, 30);
}

TEST_F(AimShootTest, ShotsByCellAndRound) {
  struct Case {
    const char* name;
    int16_t round;
    std::string_view before;  // cells 1..6
    char aim;
    std::string_view after;
    int32_t points;
    int16_t digit_sum;
    uint16_t tone;  // entry 2 of the sound queue
  };
  // A digit pays 10 times its cell, doubled in round 1: the 8 in cell 3 gives 30, then 60. The UFO
  // pays 300 plus 10 times its cell in both rounds. The cells on the exit side of the hit move
  // back one to close the gap, so "4182  " without its 8 becomes " 412  ".
  const Case cases[] = {
      {"nearest match, even round", 0, "4182  ", '8', " 412  ", 30, 8, 1024},
      {"nearest match, odd round", 1, "4182  ", '8', " 412  ", 60, 8, 1024},
      {"the match nearest the exit", 0, " 575 2", '5', "  75 2", 20, 5, 1024},
      {"exit cell", 0, "7     ", '7', "      ", 10, 7, 1024},
      {"entry cell, even round", 0, "    13", '3', "     1", 60, 3, 1024},
      {"entry cell, odd round", 1, "  913 ", '3', "   91 ", 100, 3, 1024},
      {"UFO, even round", 0, "3 n   ", 'n', " 3    ", 330, 0, 530},
      {"UFO, odd round pays no more", 1, "3 n   ", 'n', " 3    ", 330, 0, 530},
      {"UFO at the entry cell", 0, "     n", 'n', "      ", 360, 0, 530},
      {"miss", 0, "4182  ", '9', "4182  ", 0, 0, 2280},
      {"attackers are no target", 0, "u u   ", '0', "u u   ", 0, 0, 2280},
  };
  for (const Case& c : cases) {
    SeatPlayers(1, false, c.round);
    PlaceRow(1, c.before);
    const int16_t in_row = Seats[1].InRow;
    // Emptied so that a tone queued by the previous case cannot pass for this one's.
    SoundQueue = {};
    AimAndFire(c.aim);
    // Points can stand for a hit because even the cheapest one, at the exit in round 0, pays 10.
    const bool hit = c.points != 0;
    EXPECT_EQ(RowOf(1), c.after) << c.name;
    EXPECT_EQ(Seats[1].Score, c.points) << c.name;
    EXPECT_EQ(Seats[1].InRow, in_row - (hit ? 1 : 0)) << c.name;
    EXPECT_EQ(Seats[1].DigitSum, c.digit_sum) << c.name;
    EXPECT_EQ(Seats[1].Shots, 29) << c.name;
    EXPECT_EQ(Seats[1].ToCome, 10) << c.name;
    EXPECT_EQ(SoundQueue.Entries[2], c.tone) << c.name;
    EXPECT_FALSE(Seats[1].Hit) << c.name;
  }
}

TEST_F(AimShootTest, UfoSweepFillsSixTicksOfTheQueue) {
  SeatPlayers(1);
  PlaceRow(1, "n     ");
  AimAndFire('n');
  // Must have at least kSoundQueueLength entries, since the loop below indexes it up to that
  // length.
  const uint16_t sweep[] = {0, 0, 530, 562, 594, 626, 658, 690, 0};
  for (int k = 0; k < kSoundQueueLength; ++k) EXPECT_EQ(SoundQueue.Entries[k], sweep[k]) << k;
}

TEST_F(AimShootTest, DigitSumEarnsAUfoAtEveryNonZeroMultipleOfTen) {
  struct Case {
    std::string_view digits;
    std::vector<int16_t> sums;  // DigitSum after each shot
    bool earned;
  };
  // The sum restarts at 0 when it lands on a multiple of ten, and otherwise runs on: 9, 17, 24,
  // then 24 + 6 = 30 earns the UFO. Zeros leave the sum at 0, which does not count as a multiple.
  const Case cases[] = {
      {"37", {3, 0}, true},
      {"992", {9, 18, 0}, true},  // 20 earns the UFO
      {"000", {0, 0, 0}, false},
      {"55", {5, 0}, true},
      {"4", {4}, false},
      {"9876", {9, 17, 24, 0}, true},  // passing 10 and 20 earns nothing
  };
  for (const Case& c : cases) {
    SeatPlayers(1);
    std::vector<int16_t> sums;
    for (const char digit : c.digits) {
      // A new one-digit row per shot keeps the target at the exit, whatever the previous shot did
      // to the row.
      PlaceRow(1, std::string(1, digit) + "     ");
      AimAndFire(digit);
      sums.push_back(Seats[1].DigitSum);
    }
    EXPECT_EQ(sums, c.sums) << c.digits;
    EXPECT_EQ(Seats[1].UfoPending, c.earned) << c.digits;
  }
}

TEST_F(AimShootTest, ASecondMultipleOfTenBeforeTheUfoEntersEarnsNothingMore) {
  SeatPlayers(1);
  // 3 + 7 reaches ten twice, the second time with UfoPending already set; the flag holds one UFO,
  // not a count.
  for (const char digit : std::string_view("3737")) {
    PlaceRow(1, std::string(1, digit) + "     ");
    AimAndFire(digit);
  }
  EXPECT_TRUE(Seats[1].UfoPending);
  EXPECT_EQ(Seats[1].DigitSum, 0);
  // One UFO comes, as the next entering invader, and then digits again.
  Seats[1].ToCome = 2;
  SetRow(1, "      ");
  Seats[1].InRow = 0;
  StepRows();
  EXPECT_EQ(RowOf(1), "     n");
  StepRows();
  // ToCome was 2, so this step also lets an invader in. The UFO has moved on to cell 5, and cell 6
  // shows the newcomer.
  EXPECT_NE(Seats[1].Row[6], 'n');
  EXPECT_FALSE(Seats[1].UfoPending);
}

TEST_F(AimShootTest, ContestUfoHitSendsAttackersToTheOtherSeats) {
  for (const int16_t round : {int16_t{0}, int16_t{1}}) {
    SeatPlayers(4, true, round);
    PlaceRow(1, " un u ");
    PlaceRow(2, "7 3   ");  // exit occupied: hit, not pushed
    PlaceRow(3, " 5 8  ");  // exit free: pushed, attacker at the entry
    // Its row stays blank from SeatPlayers, so an attacker sent here by mistake would show.
    Seats[4].Active = false;  // eliminated earlier: left alone
    Seats[1].Aim = kAimUfo;
    HandleKey('B');
    EXPECT_EQ(RowOf(1), "    u ") << round;  // the UFO and the leftmost attacker gone
    EXPECT_EQ(Seats[1].InRow, 0) << round;
    EXPECT_EQ(Seats[1].Score, 330) << round;
    EXPECT_FALSE(Seats[1].Hit) << round;
    EXPECT_TRUE(Seats[2].Hit) << round;
    EXPECT_EQ(RowOf(2), "7 3   ") << round;
    EXPECT_FALSE(Seats[3].Hit) << round;
    // The row moves one cell toward the exit and the attacker takes EntryCell, which is cell 6 in
    // round 0 and cell 5 in round 1. InRow and ToCome stay put because attackers are not counted.
    EXPECT_EQ(RowOf(3), round == 0 ? "5 8  u" : "5 8 u ") << round;
    EXPECT_EQ(Seats[3].InRow, 2) << round;
    EXPECT_EQ(Seats[3].ToCome, 10) << round;
    EXPECT_EQ(RowOf(4), "      ") << round;
    EXPECT_FALSE(Seats[4].Hit) << round;
  }
}

TEST_F(AimShootTest, ContestShooterWithoutAttackersKeepsItsRow) {
  SeatPlayers(2, true);
  PlaceRow(1, " 4 n 2");
  Seats[1].Aim = kAimUfo;
  HandleKey('r');
  // Only the 4 moves back into the UFO's gap; the 2 on the entry side stays in cell 6.
  EXPECT_EQ(RowOf(1), "  4  2");
  EXPECT_EQ(RowOf(2), "     u");
}

TEST_F(AimShootTest, TeamUfoHitOnlyScores) {
  SeatPlayers(4, false);
  PlaceRow(1, "u n   ");
  PlaceRow(2, "7 3   ");
  PlaceRow(3, " 5 8  ");
  Seats[1].Aim = kAimUfo;
  HandleKey('N');
  // The attacker moves back with the closing gap but is not removed, unlike in a contest.
  EXPECT_EQ(RowOf(1), " u    ");
  EXPECT_EQ(Seats[1].Score, 330);
  EXPECT_EQ(RowOf(2), "7 3   ");
  EXPECT_EQ(RowOf(3), " 5 8  ");
  EXPECT_FALSE(Seats[2].Hit);
}

TEST_F(AimShootTest, TheThirtiethShot) {
  struct Case {
    const char* name;
    std::string_view row;
    int16_t to_come;
    char aim;
    bool eliminated;
  };
  // With no shots left, the seat survives only if InRow and ToCome are both 0 after the shot. "u
  // 6 u" passes since attackers are not in InRow; "  16  " still holds the 1 and fails.
  const Case cases[] = {
      {"last invader, none to come", "   6  ", 0, '6', false},
      {"last invader, attackers left", "u  6 u", 0, '6', false},
      {"hit with invaders still to come", "   6  ", 3, '6', true},
      {"hit with invaders left in the row", "  16  ", 0, '6', true},
      {"miss", "   6  ", 0, '2', true},
  };
  for (const Case& c : cases) {
    SeatPlayers(1);
    PlaceRow(1, c.row);
    Seats[1].ToCome = c.to_come;
    Seats[1].Shots = 1;
    AimAndFire(c.aim);
    EXPECT_EQ(Seats[1].Shots, 0) << c.name;
    EXPECT_EQ(Seats[1].Hit, c.eliminated) << c.name;
    // Running out of shots takes all three lives at once, not one.
    EXPECT_EQ(Seats[1].Lives, c.eliminated ? 0 : 3) << c.name;
  }
}

TEST_F(AimShootTest, OutOfShotsStrikesOnAnyKeyButSkipsHitAndEliminatedSeats) {
  SeatPlayers(3);
  for (int16_t s = 1; s <= 3; ++s) {
    PlaceRow(s, "  4   ");
    Seats[s].Shots = 0;
  }
  Seats[2].Hit = true;
  Seats[3].Active = false;
  // The check covers the seats in play on each key, not just the key's owner. Seat 2 keeps its
  // lives because it is already hit.
  HandleKey('!');  // nobody's key
  EXPECT_TRUE(Seats[1].Hit);
  EXPECT_EQ(Seats[1].Lives, 0);
  EXPECT_EQ(Seats[2].Lives, 3);
  EXPECT_FALSE(Seats[3].Hit);
}

TEST_F(AimShootTest, KeysBelongToTheirOwnSeatOnly) {
  // Two players: seat 1 aims with Q W A S and fires with R T D F; seat 2
  // aims with U 7 J 4 and fires with P / L *. Hit seats ignore every key.
  SeatPlayers(2);
  PlaceRow(1, "1     ");
  PlaceRow(2, "1     ");
  for (const char key : std::string_view("qWaS")) HandleKey(static_cast<uint8_t>(key));
  EXPECT_EQ(Seats[1].Aim, 5);
  EXPECT_EQ(Seats[2].Aim, 1);
  for (const char key : std::string_view("u7J4")) HandleKey(static_cast<uint8_t>(key));
  EXPECT_EQ(Seats[2].Aim, 5);
  // Aim 2 is the digit 1, which both rows hold at the exit, so a shot credited to the wrong seat
  // would show.
  Seats[1].Aim = 2;
  HandleKey('t');
  EXPECT_EQ(RowOf(1), "      ");
  EXPECT_EQ(Seats[2].Shots, 30);
  Seats[2].Hit = true;
  // Four fire keys and one aim key: if any got through, Shots or Aim would change.
  for (const char key : std::string_view("P/L*U")) HandleKey(static_cast<uint8_t>(key));
  EXPECT_EQ(Seats[2].Shots, 30);
  EXPECT_EQ(Seats[2].Aim, 5);
}
