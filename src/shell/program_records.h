// The program's records as memory a machine saves and puts back: every
// program-wide record that ClearProgramVariables starts from zero.
#pragma once

#include "pc/program_memory.h"

// The records, and whether the program holds its settings file open now
// (as it does through the setup menu): an open file is not in memory.
ProgramMemory TheProgramMemory();
