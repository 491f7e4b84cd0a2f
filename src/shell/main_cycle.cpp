// The main cycle: title, settings and menu, then the calculator or a series
// of games, forever; the program ends only when the menu is left by ESC.
#include "calc/calc.h"
#include "console/devices.h"
#include "game/game.h"
#include "game/state.h"
#include "setup/menu.h"
#include "settings/settings.h"
#include "shell/shell.h"

namespace {

// Games with the menu's choices and marks while Try Again is answered yes,
// each with digits of its own from the time of day.
void RunGameSeries() {
  Game.EndThreshold = Game.PlayerCount == 1 ? 0 : 1;
  bool again;
  do {
    SeedRandom(GetTime());
    StartGame();
    NextStage();
    for (int16_t seat = 1; seat <= Game.PlayerCount; ++seat) ResetSeat(seat);
    again = PlayLoop();
  } while (again);
}

// The menu's choices and marks become the game's for what follows.
void TakeChoices(const MenuResult& chosen) {
  Game.PlayerCount = chosen.Choices.PlayerCount;
  Game.ContestMode = chosen.Choices.ContestMode;
  Game.SoundOn = chosen.Choices.SoundOn;
  Game.HighScore = chosen.Choices.HighScore;
  for (int seat = 1; seat <= kSeatCount; ++seat) Seats[seat].Handicap = chosen.Handicap[seat];
}

}  // namespace

void MainCycle() {
  for (;;) {
    DrawTitle();
    LoadSettings();
    const MenuResult chosen = SetupMenu();
    if (chosen.Choice == MenuChoice::kLeave) ExitToDos(SavedVideoMode);
    TakeChoices(chosen);
    SaveSettings(chosen.Choices);
    if (chosen.Choice == MenuChoice::kCalculator) {
      RunCalculator(Game.SoundOn);
    } else {
      RunGameSeries();
    }
  }
}
