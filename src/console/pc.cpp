// The attached machine.
#include "console/pc.h"

Machine* AttachedMachine = nullptr;

void AttachMachine(Machine& machine) { AttachedMachine = &machine; }
