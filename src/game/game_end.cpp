// The game end: every seat's final line, the high score raised seat by seat
// and stored at once, and the end tune.
#include "console/number_field.h"
#include "console/sound.h"
#include "game/game.h"
#include "game/state.h"
#include "glyphs/panels.h"
#include "settings/settings.h"

namespace {

constexpr int kFinalScoreWidth = 6;

}  // namespace

void FinishGame() {
  RankSeats();
  for (int16_t s = 1; s <= Game.PlayerCount; ++s) {
    const SeatState& seat = Seats[s];
    std::string line(1, RankMark(s));
    line += seat.Active ? kSmiley : ' ';
    line += RightAligned(seat.Score, kFinalScoreWidth);
    DrawPanelText(Game.PlayerCount, s, line);
    // Each raise is stored at once, so the file ends with the best unmarked
    // score; a handicap seat is ranked but never holds the high score.
    if (seat.Score > Game.HighScore && !seat.Handicap) {
      Game.HighScore = seat.Score;
      StoreHighScore(Game.HighScore);
    }
  }
  SoundGameEnd(Game.SoundOn);
}
