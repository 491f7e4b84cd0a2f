// Starts the window machine for `gurdo --window`.
#include "machine/window/window_main.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/window/window_machine.h"

void RunInWindow(std::string_view look_name, void (*program)(Machine&)) {
  if (look_name.empty()) look_name = kLooks[0].name;
  const LookColours* look = FindLook(look_name);
  if (look == nullptr) {
    std::string names;
    for (const NamedLook& named : kLooks) names += std::string(names.empty() ? "" : ", ") + std::string(named.name);
    std::fprintf(stderr, "gurdo: no look named \"%.*s\" (the looks: %s)\n",
                 static_cast<int>(look_name.size()), look_name.data(), names.c_str());
    std::exit(2);
  }
  WindowMachine machine(*look);
  program(machine);
  std::exit(1);  // the program ends through EndProcess; this is never reached
}
