// gurdo: the program in this terminal or in a window, with sound; the
// command line decides which, and whether the run is recorded or played back.
#include <cstdlib>
#include <iostream>

#include "machine/sim/recorded_run.h"
#include "machine/sim/script_recorder.h"
#include "machine/terminal/terminal_machine.h"
#include "machine/text/shown_text.h"
#include "machine/window/window_main.h"
#include "settings/settings.h"
#include "shell/command_line.h"
#include "shell/shell.h"

namespace {

int Refuse(const std::string& why) {
  std::cerr << "gurdo: " << why << '\n';
  return kUsageExitCode;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine options = ParseCommandLine(argc, argv);
  switch (options.action) {
    case CommandLine::kHelp: std::cout << HelpText(); return 0;
    case CommandLine::kVersion: std::cout << VersionText(); return 0;
    case CommandLine::kError: return Refuse(options.error);
    case CommandLine::kPlay: break;
  }
  if (!options.window && !options.look.empty()) return Refuse("--look: the look is the window's; add --window");
  std::string error;
  const LookColours* look = options.window ? WindowLook(options.look, error) : nullptr;
  if (options.window && look == nullptr) return Refuse(error);
  if (options.data_home) {
    const std::string folder = DataHomeFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (folder.empty()) return Refuse("--data-home: neither XDG_DATA_HOME nor HOME is a full path");
    SetSettingsFolder(folder);
  }
  // The settings save would write over the recording's first bytes.
  if (!options.record_path.empty() && SameFileOrPlace(options.record_path, SettingsFilePath())) {
    return Refuse("cannot write the recording " + ShownText(options.record_path) + ": it is the settings file");
  }
  RecordedRun run;
  if (!run.Prepare(options.record_path, options.replay_path, error)) return Refuse(error);
  if (options.window) RunInWindow(*look, run.Input(), RunProgram);
  TerminalMachine machine(run.Input());
  RunProgram(machine);
}
