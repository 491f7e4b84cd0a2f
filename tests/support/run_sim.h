// Runs a gurdo-sim script in this process and returns what it printed.
#pragma once

#include <sstream>
#include <string>

#include "pc/sim/sim_script.h"
#include "shell/shell.h"

struct SimRun {
  int status;
  std::string out;
  std::string err;
};

inline SimRun RunScript(const std::string& script) {
  std::istringstream in(script);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunSimScript(in, out, err, RunProgram);
  return {status, out.str(), err.str()};
}
