// Any script text gives a clean run or a named error with status 2 in one
// line of printable ASCII, never a crash or a hang: the program runs under
// it on the simulated machine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "pc/sim/sim_script.h"
#include "shell/shell.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // gurdo.cfg is written in the current directory: use a scratch one.
  char pattern[] = "/tmp/gurdo-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // No cap on the waits: a wait while the program waits for a key passes
  // in one step, and a game without keys soon ends at its prompt.
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunSimScript(in, out, err, RunProgram);
  if (status != 0 && status != 2) std::abort();
  if (status == 2 && err.str().find("gurdo-sim: line ") != 0) std::abort();
  const std::string message = err.str();
  for (size_t i = 0; i + 1 < message.size(); ++i) {
    if (message[i] < 0x20 || message[i] >= 0x7F) std::abort();
  }
  if (!message.empty() && message.back() != '\n') std::abort();
  return 0;
}
