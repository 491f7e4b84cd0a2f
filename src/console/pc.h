// The machine the program runs on. The entry attaches it once; only the
// console's services call it (the screen, the devices).
#pragma once

#include "pc/machine.h"

void AttachMachine(Machine& machine);

// Called for every cell the screen writes, so it stays inline.
extern Machine* AttachedMachine;
inline Machine& Pc() { return *AttachedMachine; }
