// gurdo: the program in this terminal, with sound; the command line decides
// whether the run is recorded, played back, or shown in a window.
#include <iostream>

#include "machine/sim/recorded_run.h"
#include "machine/terminal/terminal_machine.h"
#include "machine/window/window_main.h"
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
  if (options.window) {
    if (!options.record_path.empty() || !options.replay_path.empty()) {
      return Refuse("--record and --replay play in the terminal, not with --window");
    }
    RunInWindow(options.look, RunProgram);
  }
  RecordedRun run;
  std::string error;
  if (!run.Prepare(options.record_path, options.replay_path, error)) return Refuse(error);
  TerminalMachine machine(run.Input());
  RunProgram(machine);
}
