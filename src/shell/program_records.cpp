// The table of the program's records for a saved state. Each record here is
// one that ClearProgramVariables sets to zero; the settings folder is not,
// since it is the shell's choice and outlives a run.
#include "shell/program_records.h"

#include "console/screen.h"
#include "console/devices.h"
#include "console/sound.h"
#include "game/random.h"
#include "game/state.h"
#include "settings/settings.h"
#include "shell/shell.h"

namespace {

bool SettingsFileOpen() { return SettingsFile.IsOpen; }

}  // namespace

ProgramMemory TheProgramMemory() {
  return {{
              AreaOf(SavedVideoMode),
              AreaOf(Screen),
              AreaOf(Interval),
              AreaOf(SoundQueue),
              AreaOf(Seats),
              AreaOf(Game),
              AreaOf(Random),
              AreaOf(Settings),
              AreaOf(SettingsFile),
          },
          SettingsFileOpen};
}
