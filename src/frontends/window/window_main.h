// The program in a desktop window: what `gurdo --window` runs.
#pragma once

#include <string>
#include <string_view>

#include "online/device/device_session.h"
#include "pc/input/stepped_input.h"
#include "pc/machine.h"
#include "pc/pixels/screen_picture.h"
#include "pc/program_memory.h"

// The look of that name ("grey" when empty); nullptr, and the message that
// lists the looks, when there is none of that name.
const LookColours* WindowLook(std::string_view look_name, std::string& error);

// Runs program on a window machine in that look. With `stepped` the run is
// recorded or played back; `room`: the device's session in a game room;
// `memory`: the program's records, for a run on the program's own stack.
[[noreturn]] void RunInWindow(const LookColours& look, SteppedInput* stepped, const DeviceSession* room,
                              void (*program)(Machine&), const ProgramMemory& memory,
                              MomentRewinder* rewinder = nullptr);
