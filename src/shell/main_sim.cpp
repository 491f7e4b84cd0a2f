// gurdo-sim: the whole program on the simulated machine, driven by a script
// file named as the one argument, or by standard input line by line.
#include <fstream>
#include <iostream>

#include "machine/sim/sim_script.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: gurdo-sim [SCRIPT]\n";
    return 2;
  }
  if (argc == 2) {
    std::ifstream script(argv[1]);
    if (!script) {
      std::cerr << "gurdo-sim: cannot read " << argv[1] << '\n';
      return 2;
    }
    return RunSimScript(script, std::cout, std::cerr, RunProgram);
  }
  return RunSimScript(std::cin, std::cout, std::cerr, RunProgram);
}
