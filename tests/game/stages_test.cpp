// Stages and ranking: competition ranks, the stage label and the score line
// of the interlude with its two waits, the refill, and eliminated seats.
#include <string>
#include <vector>

#include "game/game.h"
#include "game/state.h"
#include "game_fixture.h"

namespace {

// One panel text as it first appeared, and when.
struct Shown {
  uint64_t tick;
  std::string text;
  // Compares tick and text together, so a right text at the wrong moment also fails.
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
  return out << "@" << shown.tick << " \"" << shown.text << "\"";
}

class StagesTest : public GameFixture {
 protected:
  // Records every new text of a seat's panel while the program waits.
  void WatchPanel(int16_t seat) {
    reader_.emplace(sim);
    // The handler has to advance the clock itself, or the waits of the program would never end. It
    // reads the panel before advancing, so a text gets the tick at which the program first idled
    // with it. A text replaced before the next idle moment is not recorded.
    sim.on_idle = [this, seat] {
      const std::string text = reader_->Text(sim, seat);
      if (shown.empty() || shown.back().text != text) shown.push_back({sim.ElapsedTicks(), text});
      sim.AdvanceOneTick();
    };
  }

  // Runs NextStage and returns how many ticks it took.
  uint64_t TimedNextStage() {
    const uint64_t start = sim.ElapsedTicks();
    NextStage();
    return sim.ElapsedTicks() - start;
  }

  std::vector<Shown> shown;
  std::optional<PanelReader> reader_;
};

}  // namespace

TEST_F(StagesTest, RanksByScoreWithSharedPlaces) {
  struct Case {
    std::vector<int32_t> scores;
    std::vector<int16_t> ranks;
  };
  // A rank is one more than the number of seats with a higher score. In the first case both seats
  // with 120 get 1, and 80 has two seats above it and gets 3, so place 2 stays empty.
  const Case cases[] = {
      {{120, 120, 80, 0}, {1, 1, 3, 4}},
      {{0, 80, 120, 120}, {4, 3, 1, 1}},
      {{5, 5, 5}, {1, 1, 1}},
      {{10, 30}, {2, 1}},
      {{700}, {1}},
  };
  for (const Case& c : cases) {
    // Clears Rank too, so a zero in seat 4 after RankSeats shows that the seat was left alone.
    for (SeatState& seat : Seats) seat = {};
    Game.PlayerCount = static_cast<int16_t>(c.scores.size());
    for (int16_t s = 1; s <= Game.PlayerCount; ++s) Seats[s].Score = c.scores[static_cast<size_t>(s - 1)];
    Seats[2].Active = false;  // eliminated seats are ranked too
    // If this score were counted, each seat in play would drop by one place.
    if (Game.PlayerCount < 4) Seats[4].Score = 9999;  // seats past PlayerCount take no part
    RankSeats();
    std::vector<int16_t> ranks;
    for (int16_t s = 1; s <= Game.PlayerCount; ++s) ranks.push_back(Seats[s].Rank);
    EXPECT_EQ(ranks, c.ranks);
    if (Game.PlayerCount < 4) {
      EXPECT_EQ(Seats[4].Rank, 0);
    }
  }
}

TEST_F(StagesTest, InterludeShowsTheLabelThenRanksAndScoresFor30TicksEach) {
  ChooseGame(2);
  // StartGame zeroes the scores of the seats in play, so the values under test are set after it.
  StartGame();
  Seats[1].Score = 120;
  Seats[2].Score = 120;
  Seats[2].DigitSum = 7;
  Seats[2].UfoPending = true;
  Seats[2].InRow = 4;
  WatchPanel(2);
  const uint64_t start = sim.ElapsedTicks();
  EXPECT_EQ(TimedNextStage(), 60u);
  // The label stands from the start and the score line replaces it 30 ticks later; the second wait
  // of 30 brings the total to 60. The tie gives seat 2 rank 1, shown in the first of the eight
  // characters.
  const std::vector<Shown> expected = {{start, "     1-1"}, {start + 30, "1    120"}};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(Game.Stage, 1);
  EXPECT_EQ(Game.Round, 0);
  EXPECT_EQ(Game.StageDelay, 22);
  for (int16_t s = 1; s <= 2; ++s) {
    EXPECT_EQ(Seats[s].Lives, 3);
    EXPECT_EQ(Seats[s].ToCome, 16);
    EXPECT_EQ(Seats[s].Shots, 30);
    EXPECT_EQ(Seats[s].InRow, 0);
    EXPECT_EQ(Seats[s].DigitSum, 0);
    EXPECT_FALSE(Seats[s].UfoPending);
    EXPECT_EQ(Seats[s].Rank, 1);
  }
}

TEST_F(StagesTest, StageAndRoundAdvance) {
  struct Case {
    int16_t round, stage;  // before
    int16_t new_round, new_stage, delay;
    const char* label;
  };
  // The delay is 22 less 2 for each stage after the first, so stage 9 gets 22 - 16 = 6. After
  // stage 9 the round goes up, and stage and delay start over. The label shows the round plus one:
  // round 9999 reads 10000 and still fits the eight characters.
  const Case cases[] = {
      {0, 0, 0, 1, 22, "     1-1"},
      {0, 1, 0, 2, 20, "     1-2"},
      {0, 8, 0, 9, 6, "     1-9"},
      {0, 9, 1, 1, 22, "     2-1"},
      {1, 8, 1, 9, 6, "     2-9"},
      {9998, 9, 9999, 1, 22, " 10000-1"},
  };
  for (const Case& c : cases) {
    ChooseGame(1);
    StartGame();
    Game.Round = c.round;
    Game.Stage = c.stage;
    // The cases share this list. A label left from the case before would stay at the front and be
    // checked in place of the new one.
    shown.clear();
    WatchPanel(1);
    NextStage();
    // ResetSeat takes the entry cell from the parity of Game.Round, so it has to run after
    // NextStage has moved the round on. Label 2-1 is round 1, which is odd and gives cell 5.
    ResetSeat(1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().text, c.label) << c.label;
    EXPECT_EQ(Game.Round, c.new_round) << c.label;
    EXPECT_EQ(Game.Stage, c.new_stage) << c.label;
    EXPECT_EQ(Game.StageDelay, c.delay) << c.label;
    EXPECT_EQ(Seats[1].EntryCell, c.new_round % 2 == 0 ? 6 : 5) << c.label;
  }
}

TEST_F(StagesTest, OnePlayerScoreLineHasNoRank) {
  ChooseGame(1);
  StartGame();
  Seats[1].Score = 120;
  WatchPanel(1);
  NextStage();
  // Stops the test here if a text is missing, since the next line reads the second entry.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text, "     120");
}

TEST_F(StagesTest, EliminatedSeatGetsNoLabelNoRefillAndLosesItsRankDigit) {
  ChooseGame(3);
  StartGame();
  Seats[1].Score = 120;
  Seats[3].Score = 0;
  SeatState& out = Seats[2];
  out.Score = 80;
  // Set after StartGame, which makes each seat in play active again.
  out.Active = false;
  out.Lives = 0;
  out.ToCome = 5;
  out.Shots = 12;
  out.DigitSum = 4;
  out.UfoPending = true;
  DrawPanelText(Game.PlayerCount, 2, "      80");  // as its last hit left it
  WatchPanel(2);
  const uint64_t start = sim.ElapsedTicks();
  NextStage();
  // The old score is still there at the start, where an active seat would show the label. The rank
  // digit joins it only with the score lines, 30 ticks later.
  const std::vector<Shown> expected = {{start, "      80"}, {start + 30, "2     80"}};
  EXPECT_EQ(shown, expected);
  // The digit is removed after the last idle moment of the interlude, so the watcher has no third
  // entry and the panel is read directly.
  EXPECT_EQ(reader_->Text(sim, 2), "      80");
  EXPECT_EQ(out.Lives, 0);
  EXPECT_EQ(out.ToCome, 5);
  EXPECT_EQ(out.Shots, 12);
  EXPECT_EQ(out.DigitSum, 4);
  EXPECT_TRUE(out.UfoPending);
  // Scores 120, 80 and 0: the eliminated seat still holds second place, which leaves seat 3 third.
  // Being active, seat 3 also gets its refill.
  EXPECT_EQ(Seats[3].Rank, 3);
  EXPECT_EQ(Seats[3].ToCome, 16);
}

TEST_F(StagesTest, KeysDuringTheInterludeAreThrownAwayAndEscCutsOneWaitShort) {
  ChooseGame(1);
  StartGame();
  const uint64_t start = sim.ElapsedTicks();
  sim.TypeBytes("\x1B");  // typed before: flushed, it ends nothing
  sim.TypeBytesAt(start + 5, "QQ");
  sim.TypeBytesAt(start + 10, "\x1B");
  // The ESC at tick 10 ends the label's wait, and the score line still gets its full 30 ticks. Had
  // the early ESC survived, the total would be shorter.
  EXPECT_EQ(TimedNextStage(), 10u + 30u);
  EXPECT_EQ(sim.KeysWaiting(), 0u);
  EXPECT_EQ(Seats[1].Aim, 0);  // the aim keys never reached the seat
  // Zero bytes are cells that nothing has drawn; a prompt, even a blanked one, would have left
  // characters here.
  EXPECT_EQ(TextAt(12, 16, 17), std::string(17, '\0'));  // and no quit prompt
}
