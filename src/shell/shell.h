// The program's entry, start-up and exit, and the main cycle.
#pragma once

#include <cstdint>

#include "pc/machine.h"

// The video mode found at start-up, restored on the way out.
extern uint8_t SavedVideoMode;

// Runs the whole program on a machine; ends only through ExitToDos.
[[noreturn]] void RunProgram(Machine& machine);

// Sets every program-wide variable to zero, as at program entry.
void ClearProgramVariables();

void PrintBanner();
[[noreturn]] void ExitToDos(uint8_t mode);

// Title, settings, menu, then the calculator or a series of games, forever.
[[noreturn]] void MainCycle();
