// Starts the window machine for `gurdo --window`.
#include "frontends/window/window_main.h"

#include <cstdlib>

#include "frontends/window/window_machine.h"
#include "pc/text/shown_text.h"

// Resolves a look's name to its colours, writing error only when the lookup fails, then runs the
// program on a window machine built with those colours.
const LookColours* WindowLook(std::string_view look_name, std::string& error) {
  if (look_name.empty()) look_name = kLooks[0].name;
  const LookColours* look = FindLook(look_name);
  if (look == nullptr) {
    std::string names;
    // The separator is skipped while names is still empty, so two looks a and b give "a, b".
    for (const NamedLook& named : kLooks) names += std::string(names.empty() ? "" : ", ") + std::string(named.name);
    error = "no look named \"" + ShownText(look_name) + "\" (the looks: " + names + ")";
  }
  return look;
}

void RunInWindow(const LookColours& look, SteppedInput* stepped, const DeviceSession* room,
                 void (*program)(Machine&), const ProgramMemory& memory, MomentRewinder* rewinder) {
  WindowMachine machine(look, stepped, room);
  // Attached before Run, which does not come back here.
  if (rewinder != nullptr) machine.RewindWith(rewinder);
  machine.Run(program, memory);
}
