// gurdo: the program in this terminal, with sound.
#include "machine/terminal/terminal_machine.h"
#include "shell/shell.h"

int main() {
  TerminalMachine machine;
  RunProgram(machine);
}
