// The attached machine.
#include "console/pc.h"

namespace {
Machine* attached_machine = nullptr;
}

void AttachMachine(Machine& machine) { attached_machine = &machine; }

Machine& Pc() { return *attached_machine; }
