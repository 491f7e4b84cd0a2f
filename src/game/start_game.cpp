// The start of every game: the game-wide fields and the seats in play made
// new, the board drawn, the start sound, and the start label in every panel.
#include <string_view>

#include "console/devices.h"
#include "console/screen.h"
#include "console/sound.h"
#include "game/game.h"
#include "game/state.h"
#include "glyphs/panels.h"

namespace {

// Every stage starts a seat with 16 invaders and 30 shots.
constexpr std::string_view kStartLabel = "   16-30";
constexpr uint16_t kStartLabelTicks = 30;

}  // namespace

void StartGame() {
  const int16_t players = Game.PlayerCount;
  // Only 1 to 4 players have seats; anything else gets the title alone.
  const int16_t seats = players >= 1 && players <= kSeatCount ? players : 0;

  Game.SeatsActive = players;
  Game.GameOver = false;
  Game.Round = 0;
  Game.Stage = 0;
  for (int16_t s = 1; s <= seats; ++s) {
    Seats[s].Score = 0;
    Seats[s].Active = true;
  }

  DrawBoard(seats);
  SoundStart(Game.SoundOn);
  SetAttrKind(AttrKind::kNormal);
  for (int16_t s = 1; s <= seats; ++s) DrawPanelText(seats, s, kStartLabel);
  WaitTicksOrEsc(kStartLabelTicks);
}
