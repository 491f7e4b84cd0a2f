// gurdo: the program in this terminal or in a window, with sound; the
// command line decides which, and whether the run is recorded or played back.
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
  std::string error;
  const LookColours* look = options.window ? WindowLook(options.look, error) : nullptr;
  if (options.window && look == nullptr) return Refuse(error);
  RecordedRun run;
  if (!run.Prepare(options.record_path, options.replay_path, error)) return Refuse(error);
  if (options.window) RunInWindow(*look, run.Input(), RunProgram);
  TerminalMachine machine(run.Input());
  RunProgram(machine);
}
