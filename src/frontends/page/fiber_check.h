// A check of the program's own stack on the page, asked for by the page's
// tests (check=fiber in its address): moments of a fiber put back there give
// the same run as straight through.
#pragma once

#include <string>

// Runs the check; "fiber check: ok ..." or "fiber check: failed ...".
std::string FiberCheckText();
