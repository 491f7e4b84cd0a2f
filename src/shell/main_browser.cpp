// gurdo in a web page: the program on the browser machine.
#include "machine/browser/browser_machine.h"
#include "shell/shell.h"

int main() {
  static BrowserMachine machine;
  RunProgram(machine);
}
