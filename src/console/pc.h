// The machine the program runs on. The entry attaches it once; the console
// services are the only code that calls it.
#pragma once

#include "machine/machine.h"

void AttachMachine(Machine& machine);
Machine& Pc();
