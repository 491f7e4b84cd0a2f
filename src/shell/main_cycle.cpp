// The main cycle: title, settings and menu, again and again; the program
// ends only through ESC in the menu. The calculator and the games are not
// wired in yet, so Enter leads straight back to the title.
#include "game/state.h"
#include "setup/menu.h"
#include "setup/settings.h"
#include "shell/shell.h"

void MainCycle() {
  for (;;) {
    DrawTitle();
    LoadSettings();
    for (int seat = 1; seat <= kSeatCount; ++seat) Seats[seat].Handicap = false;
    SetupMenu();
    SaveSettings();
  }
}
