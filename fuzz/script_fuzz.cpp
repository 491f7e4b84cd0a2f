// Any script text gives a clean run or a named error with status 2, never a
// crash or a hang: the program runs under it on the simulated machine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "machine/sim/sim_script.h"
#include "shell/shell.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // gurdo.cfg is written in the current directory: use a scratch one.
  char pattern[] = "/tmp/gurdo-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Inputs that ask for more than a simulated hour are skipped, so that one
  // input cannot run for minutes.
  std::istringstream lines(text);
  std::string line;
  uint64_t wait_ticks = 0;
  while (std::getline(lines, line)) {
    SimCommand command;
    std::string error;
    if (ParseSimCommand(line, command, error) && command.kind == SimCommand::kWait) {
      wait_ticks += command.ticks;
    }
  }
  if (wait_ticks > 65536) return 0;
  std::istringstream in(text);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunSimScript(in, out, err, RunProgram);
  if (status != 0 && status != 2) std::abort();
  if (status == 2 && err.str().find("gurdo-sim: line ") != 0) std::abort();
  return 0;
}
