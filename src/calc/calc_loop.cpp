// The RPN calculator's screen and loop: redraw, wait for a key, act on it.
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "calc/calc.h"
#include "calc/calc_state.h"
#include "calc/number_text.h"
#include "console/devices.h"
#include "console/screen.h"
#include "console/sound.h"
#include "console/title_band.h"
#include "glyphs/fonts.h"

namespace {

enum class CalcAction : uint8_t {
  kNone,
  kQuit,
  kDigit,
  kPoint,
  kRubOut,
  kEnter,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kRoot,
  kReciprocal,
  kChangeSign,
  kClear,
};

struct CalcKey {
  uint8_t key;
  CalcAction action;
};

// An extended key reaches this table as its scan code, so PgDn (81) quits
// like 'Q', Del (83) is 'S', Ins (82) 'R', PgUp (73) 'I', F9 (67) 'C' and
// F3 (61) '='. The digits '0' to '9' are found by their range.
constexpr CalcKey CalcKeys[] = {
    // key           action
    {kKeyEsc,       CalcAction::kQuit},
    {'Q',           CalcAction::kQuit},
    {'q',           CalcAction::kQuit},
    {'.',           CalcAction::kPoint},
    {kKeyBackspace, CalcAction::kRubOut},
    {kKeyEnter,     CalcAction::kEnter},
    {' ',           CalcAction::kEnter},
    {'=',           CalcAction::kEnter},
    {'+',           CalcAction::kAdd},
    {'-',           CalcAction::kSubtract},
    {'*',           CalcAction::kMultiply},
    {'/',           CalcAction::kDivide},
    {'R',           CalcAction::kRoot},
    {'r',           CalcAction::kRoot},
    {'I',           CalcAction::kReciprocal},
    {'i',           CalcAction::kReciprocal},
    {'S',           CalcAction::kChangeSign},
    {'s',           CalcAction::kChangeSign},
    {'C',           CalcAction::kClear},
    {'c',           CalcAction::kClear},
};
static_assert(std::size(CalcKeys) == 20);

CalcAction ActionForKey(uint8_t key) {
  if (key >= '0' && key <= '9') return CalcAction::kDigit;
  for (const CalcKey& row : CalcKeys) {
    if (row.key == key) return row.action;
  }
  return CalcAction::kNone;
}

// Entry lengths: 8 digits, and room for the point among them.
constexpr size_t kEntryDigits = 8;
constexpr size_t kEntryWithPoint = 9;
constexpr int16_t kTopRuleRow = 2;
constexpr int16_t kBottomRuleRow = 16;
constexpr std::string_view kNineBlanks = "         ";

void DrawRegisterLine(int16_t row, std::string_view label, const CalcNumber& value) {
  GotoXY(27, row);
  PutText(std::string(label) + FormatNumber(value));
}

// Every pass redraws the registers, the X cells and the error cell, whatever
// the last key did.
void RedrawCalculator(CalcState& state, bool soundOn) {
  DrawRegisterLine(4, "T =", state.StackT);
  DrawRegisterLine(6, "Z =", state.StackZ);
  DrawRegisterLine(8, "Y =", state.StackY);
  GotoXY(1, 10);
  DrawBlockChar(' ');
  GotoXY(1, 14);
  PutText("X = ");
  ClearRow(15);  // the previous pass's point mark
  GotoXY(5, 10);
  if (state.Entering) {
    // Left-aligned, the cells after the entry blanked; no tune while typing.
    if (state.EntryText.empty()) {
      DrawBlockText("0        ");
    } else {
      std::string cells = state.EntryText + std::string(kNineBlanks);
      cells.resize(state.HasPoint ? 10 : 9);
      DrawBlockText(cells);
    }
  } else {
    const std::string shown = FormatNumber(state.StackX);
    DrawBlockText(shown);
    if (soundOn && !state.CalcError) PlayDigits(shown);
  }
  if (state.CalcError) {
    GotoXY(1, 10);
    DrawBlockText("E");
    SoundBuzz(soundOn);
    state.CalcError = false;
  }
}

uint8_t WaitForKey() {
  for (;;) {
    const uint8_t key = PollKey();
    if (key != 0) return key;
  }
}

void TypeDigit(CalcState& state, char digit) {
  const size_t limit = state.HasPoint ? kEntryWithPoint : kEntryDigits;
  if (state.EntryText.size() >= limit) return;
  if (!state.Entering && !state.LiftDisabled) LiftStack(state);
  state.Entering = true;
  state.EntryText += digit;
}

void TypePoint(CalcState& state) {
  if (state.HasPoint) return;
  if (!state.Entering && !state.LiftDisabled) LiftStack(state);
  state.HasPoint = true;
  state.EntryText += state.EntryText.empty() ? "0." : ".";
  state.Entering = true;
}

void RubOut(CalcState& state) {
  if (state.EntryText.empty()) return;
  if (state.EntryText.back() == '.') state.HasPoint = false;
  state.EntryText.pop_back();
}

// Y op X for the four operators. Division by zero is an error and leaves X
// as it is.
CalcNumber Combine(CalcAction op, const CalcNumber& y, const CalcNumber& x, bool& error) {
  switch (op) {
    case CalcAction::kAdd: return y + x;
    case CalcAction::kSubtract: return y - x;
    case CalcAction::kMultiply: return y * x;
    default:  // kDivide
      if (IsZero(x)) {
        error = true;
        return x;
      }
      return y / x;
  }
}

// Acts on one key; false for a quit key.
bool ActOnKey(CalcState& state, uint8_t key) {
  CalcNumber& x = state.StackX;
  const CalcAction action = ActionForKey(key);
  switch (action) {
    case CalcAction::kQuit:
      return false;
    case CalcAction::kDigit:
      TypeDigit(state, static_cast<char>(key));
      break;
    case CalcAction::kPoint:
      TypePoint(state);
      break;
    case CalcAction::kRubOut:
      RubOut(state);
      break;
    case CalcAction::kEnter:
      CommitEntry(state);
      LiftStack(state);
      state.LiftDisabled = true;
      break;
    case CalcAction::kAdd:
    case CalcAction::kSubtract:
    case CalcAction::kMultiply:
    case CalcAction::kDivide:
      CommitEntry(state);
      x = Combine(action, state.StackY, x, state.CalcError);
      ClampX(state);
      DropStack(state);
      break;
    case CalcAction::kRoot:
      CommitEntry(state);
      if (x < CalcNumber{}) {
        state.CalcError = true;
        x = ChangeSign(x);
      }
      x = SquareRoot(x);
      ClampX(state);
      break;
    case CalcAction::kReciprocal:
      CommitEntry(state);
      if (IsZero(x)) {
        state.CalcError = true;
      } else {
        x = NumberFromWhole(1) / x;
      }
      ClampX(state);
      break;
    case CalcAction::kChangeSign:
      CommitEntry(state);
      x = ChangeSign(x);
      ClampX(state);
      break;
    case CalcAction::kClear:
      state.StackX = state.StackY = state.StackZ = state.StackT = CalcNumber{};
      state.EntryText.clear();
      state.Entering = false;
      CommitEntry(state);
      break;
    case CalcAction::kNone:
      break;
  }
  return true;
}

}  // namespace

void DrawKeyLegend() {
  SetAttrKind(AttrKind::kNormal);
  GotoXY(3, 4);
  SetAttrKind(AttrKind::kReverse);
  PutText("ESC");
  SetAttrKind(AttrKind::kNormal);
  PutText(" to Quit");
  SetAttrKind(AttrKind::kReverse);
  GotoXY(3, 6);
  PutText("C\xDB" "BS");
  GotoXY(3, 8);
  PutText("S\xDB" "I\xDB" "R");
}

void RunCalculator(bool soundOn) {
  CalcState state{};  // registers zero, entry empty, flags false
  DrawTitleBand();
  FlushKeys();  // keys typed before the calculator appeared
  DrawRuleLine(kTopRuleRow);
  DrawRuleLine(kBottomRuleRow);
  DrawKeyLegend();
  GotoXY(kCalcNameX, kCalcNameY);
  SetAttrKind(AttrKind::kNormal);
  PutText(kCalcName);

  for (;;) {
    RedrawCalculator(state, soundOn);
    if (!ActOnKey(state, WaitForKey())) return;
  }
}
