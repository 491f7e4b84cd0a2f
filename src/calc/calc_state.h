// The calculator's working state and the steps between typing and X: the
// entry committed to X, the range kept by ClampX, and the stack movements.
#pragma once

#include <string>

#include "calc/calc_number.h"

// Lives for one call of RunCalculator; starts all zero and false.
struct CalcState {
  CalcNumber StackX;  // shown in large digits
  CalcNumber StackY;
  CalcNumber StackZ;
  CalcNumber StackT;      // the top of the stack
  std::string EntryText;  // digits and at most one '.', up to 9 characters
  bool Entering;          // the cells show EntryText instead of X
  bool HasPoint;          // EntryText holds a '.'
  bool LiftDisabled;      // set by Enter: the next number replaces X
  bool CalcError;         // the next redraw shows 'E' and clears it
};

// Every register holds zero or a magnitude from UnderflowLimit up to, not
// including, OverflowLimit: what eight digits in nine cells can show.
// OverflowLimit is 10^8 exactly; UnderflowLimit the number nearest 10^-7,
// 9.99999999999482 x 10^-8, the very value of the entry 0.0000001, so that
// entry is kept.
//                                        exponent sign   fraction
inline constexpr CalcNumber OverflowLimit{ 155,    false, 0x3EBC200000};
inline constexpr CalcNumber UnderflowLimit{105,    false, 0x56BF94D5E5};

// Turns the number being typed (an empty one counting as 0) into X and
// clears the entry flags; the stack and CalcError are left alone.
void CommitEntry(CalcState& state);

// A result reaching 10^8 is divided by 10^8 once and flagged; one too small
// to show becomes zero without an error.
void ClampX(CalcState& state);

// X is copied to Y, Y goes to Z, Z to T; X stays and the old T is lost.
void LiftStack(CalcState& state);
// Z comes down to Y, T to Z; T stays, so it fills downwards.
void DropStack(CalcState& state);
