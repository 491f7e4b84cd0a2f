// Stages and ranking: the advance to the next stage with its interlude in
// every panel, the refill of the seats still in the game, and the ranks.
#include <string>

#include "console/devices.h"
#include "console/number_field.h"
#include "game/game.h"
#include "game/state.h"
#include "glyphs/panels.h"

namespace {

constexpr uint16_t kInterludeWaitTicks = 30;
constexpr int kStageLabelWidth = 6;  // the round, before "-" and the stage
constexpr int kScoreLineWidth = 7;   // the score, after the rank digit

constexpr int16_t kStageLives = 3;
constexpr int16_t kStageInvaders = 16;
constexpr int16_t kStageShots = 30;

}  // namespace

char RankMark(int16_t seat) {
  return Game.PlayerCount > 1 ? SymbolAt(AimSymbols, Seats[seat].Rank + 1) : ' ';
}

void RankSeats() {
  for (int16_t s = 1; s <= Game.PlayerCount; ++s) {
    int16_t higher = 0;
    for (int16_t t = 1; t <= Game.PlayerCount; ++t) {
      if (Seats[t].Score > Seats[s].Score) ++higher;
    }
    Seats[s].Rank = static_cast<int16_t>(1 + higher);
  }
}

void NextStage() {
  ++Game.Stage;
  if (Game.Stage > kStageCount) {
    ++Game.Round;
    Game.Stage = 1;
  }
  Game.StageDelay = StageDelays[Game.Stage];

  const int16_t players = Game.PlayerCount;
  const std::string label = RightAligned(Game.Round + 1, kStageLabelWidth) + "-" +
                            SymbolAt(AimSymbols, Game.Stage + 1);
  for (int16_t s = 1; s <= players; ++s) {
    if (Seats[s].Active) DrawPanelText(Game.PlayerCount, s, label);
  }
  WaitTicksOrEsc(kInterludeWaitTicks);

  RankSeats();
  for (int16_t s = 1; s <= players; ++s) {
    DrawPanelText(Game.PlayerCount, s, RankMark(s) + RightAligned(Seats[s].Score, kScoreLineWidth));
  }
  WaitTicksOrEsc(kInterludeWaitTicks);

  for (int16_t s = 1; s <= players; ++s) {
    SeatState& seat = Seats[s];
    if (seat.Active) {
      seat.Lives = kStageLives;
      seat.ToCome = kStageInvaders;
      seat.Shots = kStageShots;
      seat.InRow = 0;
      seat.DigitSum = 0;
      seat.UfoPending = false;
    } else {
      // An eliminated seat keeps showing its score, without the rank.
      DrawPanelText(Game.PlayerCount, s, "  ");
    }
  }
}
