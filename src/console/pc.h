// The machine the program runs on. The entry attaches it once; the console
// services are the only code that calls it.
#pragma once

#include "machine/machine.h"

void AttachMachine(Machine& machine);

// Called for every cell the screen writes, so it stays inline.
extern Machine* AttachedMachine;
inline Machine& Pc() { return *AttachedMachine; }
