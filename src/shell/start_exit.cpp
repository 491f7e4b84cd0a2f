// Start-up and exit: the banner, the monochrome text mode with the cursor
// hidden, and the way back out with exit code 1.
#include <string>

#include "console/devices.h"
#include "console/pc.h"
#include "console/screen.h"
#include "console/sound.h"
#include "console/texts.h"
#include "game/random.h"
#include "game/state.h"
#include "settings/settings.h"
#include "shell/shell.h"

uint8_t SavedVideoMode;

namespace {
constexpr int kExitCode = 1;
}  // namespace

void ClearProgramVariables() {
  SavedVideoMode = 0;
  Screen = {};
  Interval = {};
  SoundQueue = {};
  for (SeatState& seat : Seats) seat = {};
  Game = {};
  Random = {};
  ClearSettingsVariables();
}

void PrintBanner() {
  std::string line(BannerText);
  line += "\r\n";
  WriteStdout(line);
}

void RunProgram(Machine& machine) {
  ClearProgramVariables();
  AttachMachine(machine);
  PrintBanner();
  SavedVideoMode = GetVideoMode();
  SetVideoMode(kMonochromeTextMode);
  ShowCursor(false);
  MainCycle();
}

void ExitToDos(uint8_t mode) {
  ShowCursor(true);
  SetVideoMode(mode);
  SpeakerOff();
  EndProcess(kExitCode);
}
