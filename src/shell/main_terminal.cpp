// gurdo: the program in this terminal, with sound; `gurdo --window [--look
// NAME]` runs it in a desktop window instead.
#include <string_view>

#include "machine/terminal/terminal_machine.h"
#include "machine/window/window_main.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  bool window = false;
  std::string_view look;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--window") window = true;
    if (argument == "--look" && i + 1 < argc) look = argv[++i];
  }
  if (window) RunInWindow(look, RunProgram);
  TerminalMachine machine;
  RunProgram(machine);
}
