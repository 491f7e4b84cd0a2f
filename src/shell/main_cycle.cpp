// The main cycle: title, settings and menu, then the calculator or a series
// of games, forever; the program ends only through ESC in the menu.
#include "calc/calc.h"
#include "console/devices.h"
#include "game/game.h"
#include "game/state.h"
#include "glyphs/panels.h"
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
    DrawBoard();
    NextStage();
    for (int16_t seat = 1; seat <= Game.PlayerCount; ++seat) ResetSeat(seat);
    again = PlayLoop();
  } while (again);
}

}  // namespace

void MainCycle() {
  for (;;) {
    DrawTitle();
    LoadSettings();
    // Every menu starts without marks; they never come from the file.
    for (int seat = 1; seat <= kSeatCount; ++seat) Seats[seat].Handicap = false;
    SetupMenu();
    SaveSettings();
    if (Game.PlayerCount == 0) {
      RunCalculator(Game.SoundOn);
    } else {
      RunGameSeries();
    }
  }
}
