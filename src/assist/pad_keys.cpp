// The pad's controls in each scene, as a table of the scene's control
// (scene_controls.h) each of them stands for.
#include "assist/pad_keys.h"

#include "assist/scene_controls.h"

namespace {

// Turns one pad control into key bytes in two steps: the control's row in a table gives the scene
// control it stands for, and ControlKeys turns that into bytes for the scene. The kind of scene,
// and whether a game is at a question, choose the column. Compile-time checks hold the rows to
// PadControl's order, so a lookup is a plain index. Nothing is kept between calls.
struct PadRoles {
  PadControl control;
  Control in_game;  // of the pad's seat, for aim and fire
  Control at_question;
  Control elsewhere;  // the menu, and the screens between
};

// control                       in a game        at a Y/N        elsewhere
constexpr PadRoles kRoles[] = {
    {PadControl::kA,             Control::kFire,  Control::kYes,  Control::kEnter},
    {PadControl::kB,             Control::kFire,  Control::kNo,   Control::kEsc},
    {PadControl::kX,             Control::kFire,  Control::kNone, Control::kSpace},
    {PadControl::kY,             Control::kFire,  Control::kNone, Control::kNone},
    {PadControl::kBack,          Control::kEsc,   Control::kNone, Control::kEsc},
    {PadControl::kGuide,         Control::kNone,  Control::kNone, Control::kNone},
    {PadControl::kStart,         Control::kEsc,   Control::kNone, Control::kEnter},
    {PadControl::kLeftStick,     Control::kNone,  Control::kNone, Control::kNone},
    {PadControl::kRightStick,    Control::kNone,  Control::kNone, Control::kNone},
    {PadControl::kLeftShoulder,  Control::kAim,   Control::kNone, Control::kNone},
    {PadControl::kRightShoulder, Control::kAim,   Control::kNone, Control::kNone},
    {PadControl::kUp,            Control::kAim,   Control::kNone, Control::kUp},
    {PadControl::kDown,          Control::kAim,   Control::kNone, Control::kDown},
    {PadControl::kLeft,          Control::kAim,   Control::kNone, Control::kLeft},
    {PadControl::kRight,         Control::kAim,   Control::kNone, Control::kRight},
    {PadControl::kStickUp,       Control::kAim,   Control::kNone, Control::kUp},
    {PadControl::kStickDown,     Control::kAim,   Control::kNone, Control::kDown},
    {PadControl::kStickLeft,     Control::kAim,   Control::kNone, Control::kLeft},
    {PadControl::kStickRight,    Control::kAim,   Control::kNone, Control::kRight},
};
// The lookup trusts kPadControlCount as its bound, so a control added to the enum needs both a row
// here and a new count.
static_assert(sizeof kRoles / sizeof kRoles[0] == kPadControlCount);

constexpr bool RowsInControlOrder() {
  for (int i = 0; i < kPadControlCount; ++i) {
    // Row 4, for one, must be kBack, the fifth name in PadControl; two rows swapped stop the
    // build.
    if (static_cast<int>(kRoles[i].control) != i) return false;
  }
  return true;
}
static_assert(RowsInControlOrder(), "one row a control, in PadControl's order");

}  // namespace

std::string PadControlKeys(const Scene& scene, int seat, PadControl control) {
  const auto index = static_cast<int>(control);
  // kNone has the value 19, equal to the count, so it stops here before the table is indexed.
  if (index >= kPadControlCount) return std::string();
  const PadRoles& roles = kRoles[index];
  switch (scene.kind) {
    case SceneKind::kCalculator:
      return std::string();  // the keyboard's
    case SceneKind::kGame:
      // Asked before the seat is checked, so a pad without a seat can answer Y or N too.
      if (scene.question != SceneQuestion::kNone) return ControlKeys(scene, roles.at_question);
      // A pad without a seat in this game watches it.
      if (seat < 1 || seat > scene.seat_count) return std::string();
      return ControlKeys(scene, roles.in_game, seat);
    case SceneKind::kMenu:
    case SceneKind::kOther:
      break;
  }
  // No seat is passed, as this column holds neither aim nor fire.
  return ControlKeys(scene, roles.elsewhere);
}
