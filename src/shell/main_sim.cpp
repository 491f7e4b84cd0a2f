// gurdo-sim: the whole program on the simulated machine, driven by a script
// file named as the one argument, or by standard input line by line.
#include <fstream>
#include <iostream>
#include <string_view>

#include "machine/sim/sim_script.h"
#include "shell/shell.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: gurdo-sim [SCRIPT]\n"
    "Runs gurdo on a simulated PC in the current directory, one command a line\n"
    "from SCRIPT or from standard input; a recording made with gurdo --record is\n"
    "such a script.\n"
    "\n"
    "  clock HH:MM:SS.CC  the time of day at start-up (first command only)\n"
    "  type TEXT          key bytes now: escapes \\e \\r \\b \\s \\\\ \\xHH, keys {up}\n"
    "                     {down} {left} {right} {home} {end} {pgup} {pgdn} {ins}\n"
    "                     {del} {f1}..{f10}\n"
    "  wait N             let N ticks pass (18.2 a second); wait 0: finish what\n"
    "                     can be done now\n"
    "  screen             the 40x16 window as text\n"
    "  attrs              its attributes: . normal, r reverse, b blinking,\n"
    "                     B blinking reverse, h hidden, ? other\n"
    "  raw                its cells as hex, character then attribute\n"
    "  sound              the speaker calls since the last sound\n"
    "\n"
    "Blank lines and lines starting with # are skipped. Exit status 0 at the end\n"
    "of the script or of the program, 2 for a malformed line. More: man 6 gurdo-sim.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::cout << kHelp;
    return 0;
  }
  if (argc > 2) {
    std::cerr << "usage: gurdo-sim [SCRIPT] (gurdo-sim --help tells more)\n";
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
