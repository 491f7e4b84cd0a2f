// gurdo: the program in this terminal, with sound; the command line decides
// whether the run is recorded, played back, or shown in a window.
#include <iostream>

#include "machine/sim/recorded_run.h"
#include "machine/terminal/terminal_machine.h"
#include "shell/command_line.h"
#include "shell/shell.h"

namespace {

int Refuse(const std::string& why) {
  std::cerr << "gurdo: " << why << '\n';
  return kUsageExitCode;
}

// The window machine is not part of this build.
int RunInWindow(const CommandLine& options) {
  return Refuse(std::string(options.window ? "--window" : "--look") +
                ": the desktop window is not built into this gurdo");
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
  if (options.window || !options.look.empty()) return RunInWindow(options);
  RecordedRun run;
  std::string error;
  if (!run.Prepare(options.record_path, options.replay_path, error)) return Refuse(error);
  TerminalMachine machine(run.Input());
  RunProgram(machine);
}
