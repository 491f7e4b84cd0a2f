// gurdo-sim: the whole program on the simulated machine, driven by a script
// file named as the one argument, or by standard input line by line.
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "pc/sim/script_lines.h"
#include "pc/sim/sim_script.h"
#include "shell/private_settings.h"
#include "shell/shell.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: gurdo-sim [SCRIPT]\n"
    "Runs gurdo on a simulated PC in the current directory, one command a line\n"
    "from SCRIPT or from standard input; a recording made with gurdo --record is\n"
    "such a script.\n"
    "\n"
    "  clock HH:MM:SS.CC  the time of day at start-up (first command only)\n"
    "  settings HEX|none  run on these gurdo.cfg bytes in a private copy, leaving\n"
    "                     every file as it was (first, or right after clock)\n"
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
    "of the script or of the program, 2 for a malformed line (one of more than\n"
    "4096 bytes too) or a script that cannot be read. More: man 6 gurdo-sim.\n";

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
  // A script that names its settings runs on a private copy of them, so
  // that no gurdo.cfg is read or written; any other reads and writes the
  // one in the current directory.
  PrivateSettings private_settings;
  const SettingsPlacer place_settings = [&](const std::optional<std::string>& bytes, std::string& error) {
    return private_settings.Open(bytes, error);
  };
  if (argc == 1) {
    FileReadBuffer buffer(STDIN_FILENO);
    std::istream in(&buffer);
    return RunSimScript(in, std::cout, std::cerr, RunProgram, place_settings);
  }
  // A script that cannot be opened, or a directory, is refused at once;
  // a read that fails later stops the run at its line.
  std::string unreadable;
  const int fd = OpenScriptFile(argv[1], unreadable);
  if (fd < 0) {
    std::cerr << "gurdo-sim: cannot read " << argv[1] << ": " << unreadable << '\n';
    return 2;
  }
  FileReadBuffer buffer(fd);
  std::istream script(&buffer);
  const int code = RunSimScript(script, std::cout, std::cerr, RunProgram, place_settings);
  close(fd);
  return code;
}
