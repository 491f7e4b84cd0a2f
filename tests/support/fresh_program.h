// A fresh program on a fresh simulated machine, for tests that call the
// program's procedures directly.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/pc.h"
#include "pc/sim/sim_machine.h"
#include "shell/shell.h"

class FreshProgram : public ::testing::Test {
 protected:
  FreshProgram() {
    ClearProgramVariables();
    AttachMachine(sim);
  }

  // The character and the attribute of the cell in column x, row y.
  uint8_t CharAt(int x, int y) const { return sim.ReadScreen(CellOffset(x, y)); }
  uint8_t AttrAt(int x, int y) const { return sim.ReadScreen(CellOffset(x, y) + 1); }

  // Row y of the screen from column x, n characters, as bytes.
  std::string TextAt(int x, int y, int n) const {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>(CharAt(x + i, y));
    return text;
  }

  static uint32_t CellOffset(int x, int y) {
    return static_cast<uint32_t>(((y - 1) * 80 + (x - 1)) * 2);
  }

  SimMachine sim;
};
