// The random digits: equally likely, repeatable for a given time of day, and
// seeded anew before every game.
#include "game/random.h"

#include <array>
#include <limits>
#include <string>

#include "game/game.h"
#include "game_fixture.h"

namespace {

// Reseeds on each call, so equal times restart the same sequence and two results can be compared
// directly.
std::string Digits(const TimeOfDay& time, int count) {
  SeedRandom(time);
  std::string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + RandomDigit());
  return digits;
}

using RandomTest = GameFixture;

}  // namespace

TEST_F(RandomTest, TheSameTimeOfDayGivesTheSameDigitsAndEveryPartOfItCounts) {
  const TimeOfDay noon{12, 0, 0, 0};
  const std::string digits = Digits(noon, 40);
  EXPECT_EQ(Digits(noon, 40), digits);
  // Each of these times differs from noon by one in a single field, so a seed that ignored that
  // field would repeat noon's 40 digits and fail here.
  for (const TimeOfDay other : {TimeOfDay{13, 0, 0, 0}, TimeOfDay{12, 1, 0, 0},
                                TimeOfDay{12, 0, 1, 0}, TimeOfDay{12, 0, 0, 1}}) {
    EXPECT_NE(Digits(other, 40), digits);
  }
  EXPECT_NE(Digits(TimeOfDay{0, 0, 0, 0}, 40), std::string(40, '0'));  // midnight works too
}

TEST_F(RandomTest, DrawsPastTheLastWholeMultipleOfTenAreRejected) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();  // ends in ...615
  struct Case {
    uint64_t draw;
    bool accepted;
    int16_t digit;
  };
  // The largest draw ends in 615, so the last whole multiple of ten ends in 610. Keeping the six
  // draws 610 to 615 would favour digits 0 to 5. kMax - 6 ends in 609 and is the last one
  // accepted, as digit 9.
  const Case cases[] = {
      {0, true, 0},         {9, true, 9},           {10, true, 0},
      {kMax - 6, true, 9},  {kMax - 5, false, 0},   {kMax, false, 0},
  };
  for (const Case& c : cases) {
    // Starts outside 0 to 9, so an accepted draw that stores nothing fails the digit check.
    int16_t digit = -1;
    EXPECT_EQ(DigitFromDraw(c.draw, digit), c.accepted) << c.draw;
    if (c.accepted) {
      EXPECT_EQ(digit, c.digit) << c.draw;
    }
  }
}

TEST_F(RandomTest, EveryDigitComesUpAboutEquallyOften) {
  SeedRandom(TimeOfDay{9, 30, 15, 42});
  constexpr int kDraws = 100000;
  std::array<int, 10> counts{};
  for (int i = 0; i < kDraws; ++i) ++counts[static_cast<size_t>(RandomDigit())];
  // Chi-square with 9 degrees of freedom: 27.9 is its 0.1% tail.
  double chi_square = 0;
  for (const int count : counts) {
    const double expected = kDraws / 10.0;
    chi_square += (count - expected) * (count - expected) / expected;
  }
  // Each digit is expected 10000 times; a count of 10100 adds 100 * 100 / 10000 = 1 to the sum.
  // The fixed seed makes the result the same on every run.
  EXPECT_LT(chi_square, 27.9);
}

TEST_F(RandomTest, EachGameIsSeededFromTheClockAtItsStart) {
  // The first six invaders of a one-player game, from two start times.
  auto first_row = [this](const TimeOfDay& start) {
    Restart();
    sim.SetStartTicks(TicksForTimeOfDay(start));
    ChooseGame(1);
    StartUpToPlay();
    // Six steps at the first stage's delay of 22 ticks, one for each cell of the row.
    OnEachIdle([] {}, reset_tick + 6 * 22);
    RunPlayLoop();
    return RowOf(1);
  };
  const std::string at_noon = first_row(TimeOfDay{12, 0, 0, 0});
  // A blank would mean the row is not yet full, and the comparisons below would cover fewer than
  // six digits.
  EXPECT_EQ(at_noon.find(' '), std::string::npos);
  EXPECT_EQ(first_row(TimeOfDay{12, 0, 0, 0}), at_noon);
  EXPECT_NE(first_row(TimeOfDay{12, 0, 5, 0}), at_noon);
}

TEST_F(RandomTest, ProgramEntryForgetsTheGenerator) {
  SeedRandom(TimeOfDay{1, 2, 3, 4});
  ClearProgramVariables();
  EXPECT_EQ(Random.State, 0u);
}
