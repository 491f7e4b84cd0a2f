// Committing the entry, keeping X in range and moving the stack.
#include "calc/calc_state.h"

#include "calc/number_text.h"

// Moves typed text into X and keeps the registers in order; CommitEntry runs before arithmetic
// reads X, ClampX after it.
void CommitEntry(CalcState& state) {
  if (state.Entering) {
    state.StackX = ParseNumber(state.EntryText.empty() ? "0" : state.EntryText);
  }
  state.Entering = false;
  state.EntryText.clear();
  state.HasPoint = false;
  state.LiftDisabled = false;
}

void ClampX(CalcState& state) {
  if (Magnitude(state.StackX) >= OverflowLimit) {
    state.CalcError = true;
    // Once is enough for a product: 99999999 squared, just under 10^16, comes back just under
    // 10^8.
    state.StackX = state.StackX / OverflowLimit;
  }
  if (Magnitude(state.StackX) < UnderflowLimit) state.StackX = CalcNumber{};
}

void LiftStack(CalcState& state) {
  // Copied from the top down, so each register is read before it is overwritten.
  state.StackT = state.StackZ;
  state.StackZ = state.StackY;
  state.StackY = state.StackX;
}

void DropStack(CalcState& state) {
  state.StackY = state.StackZ;
  state.StackZ = state.StackT;
}
